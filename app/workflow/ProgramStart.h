#pragma once

#include <iosfwd>
#include <optional>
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

// The viewer's --help and --version, answered before any window exists:
// the exit status once the text is printed on `out`, nothing when neither
// is asked for (options after "--" are data, not requests).
std::optional<int> AnswerViewerInfoOption(int argc, char* argv[], std::ostream& out);

}  // namespace pelorin
