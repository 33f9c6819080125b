#pragma once

#include <iosfwd>
#include <optional>
#include <span>
#include <string>

namespace pelorin {

// "PROGRAM VERSION", the line --version prints.
std::string VersionLine(const char* program);

// Qt warns on stderr at every start where XDG_RUNTIME_DIR is unset (as root,
// in containers) and then makes a folder of its own. Making a private folder
// first and naming it keeps a successful run silent without hiding any other
// warning. Call before the application object exists; a folder that cannot
// be made or is not safely ours is left to Qt.
void PreparePrivateRuntimeFolder();

// One option of the viewer. Its --help, the OPTIONS section of its manual
// page and the reading of its arguments are all made from the table of
// these. None takes a value.
struct ViewerOptionSpec {
    const char* name;  // without the leading "--"
    const char* help;  // one line of --help, and the option's text in the manual page
};

// Every option of the viewer, in the order --help and the manual page list them.
std::span<const ViewerOptionSpec> ViewerOptionTable();

// The text the viewer's --help prints.
std::string ViewerUsage();

// The viewer's --help and --version, answered before any window exists:
// the exit status once the text is printed on `out`, nothing when neither
// is asked for (options after "--" are data, not requests).
std::optional<int> AnswerViewerInfoOption(int argc, char* argv[], std::ostream& out);

}  // namespace pelorin
