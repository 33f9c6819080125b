/*
 * Does the viewer's work that comes before any window: it answers the information options and
 * readies a runtime folder. The usage text is built from the option table, while the options
 * answered here are matched by their own comparisons, so a new table row changes the help but not
 * what is acted on. The folder is handed over through the process environment.
 */
#include "app/workflow/ProgramStart.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <string_view>

#include <sys/stat.h>
#include <unistd.h>

namespace pelorin {

std::string VersionLine(const char* program) { return std::string(program) + " " + PELORIN_VERSION; }

void PreparePrivateRuntimeFolder() {
    const char* current = std::getenv("XDG_RUNTIME_DIR");
    if (current && *current) return;
    const char* tmp = std::getenv("TMPDIR");
    // A relative TMPDIR is passed over for /tmp, so the result doesn't depend on the current
    // folder. A trailing slash is dropped: "/var/tmp/" gives "/var/tmp/pelorin-runtime-1000" for
    // user 1000.
    std::string folder = tmp && *tmp == '/' ? tmp : "/tmp";
    if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    const uid_t uid = ::geteuid();
    folder += "/pelorin-runtime-" + std::to_string(uid);

    // EEXIST is no failure: the name is fixed per user, so a later start finds the folder of an
    // earlier one and goes on to check it.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return;
    // Someone else's folder, or a link planted in a shared /tmp, is not ours
    // to hand to Qt.
    struct stat st {};
    // lstat reports on a link itself, so a link to a folder fails the S_ISDIR test; stat would
    // follow it.
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != uid) return;
    // Narrows a folder found with wider permissions, such as 0755, before its name is exported.
    if ((st.st_mode & 0777) != 0700 && ::chmod(folder.c_str(), 0700) != 0) return;
    ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
}

namespace {

// To add an option: add a row here and act on it in the window's main (its
// data file arguments are read by DataFileArguments). --help and the manual
// page follow from the row.
constexpr std::array kViewerOptions{
    ViewerOptionSpec{"explore", "open the Explore window on the data files as well (NetCDF and CSV files open in it alone), or on a saved session (SESSION.pelorin)"},
    ViewerOptionSpec{"help", "show this text and exit"},
    ViewerOptionSpec{"version", "show the version and exit"},
};

}  // namespace

std::span<const ViewerOptionSpec> ViewerOptionTable() { return kViewerOptions; }

std::string ViewerUsage() {
    std::string text = "Usage: pelorin [--explore] [DATA1 [DATA2] | SESSION.pelorin]\n"
                       "Opens the viewer of time/depth data sets; one data file, or two for a comparison,\n"
                       "are selected as if picked in the open dialog. The folder current at start is where\n"
                       "the open dialog starts and the pictures are saved; a file \"PelorinBatch.txt\"\n"
                       "there runs a viewing pass whenever the window is activated.\n";
    std::size_t width = 0;
    // The 2 is for the leading dashes: "--explore" sets the width to 9, and "--help" is padded
    // with three spaces to match.
    for (const ViewerOptionSpec& spec : kViewerOptions) width = std::max(width, std::strlen(spec.name) + 2);
    for (const ViewerOptionSpec& spec : kViewerOptions) {
        std::string synopsis = std::string("--") + spec.name;
        synopsis.resize(width, ' ');
        text += "  " + synopsis + "  " + spec.help + "\n";
    }
    return text;
}

std::optional<int> AnswerViewerInfoOption(int argc, char* argv[], std::ostream& out) {
    // Starts after the program name and stops at the first match, so "--version --help" prints the
    // version alone.
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--") break;
        if (arg == "--version") {
            out << VersionLine("pelorin") << '\n';
            return 0;
        }
        if (arg == "--help" || arg == "-h") {
            out << ViewerUsage();
            return 0;
        }
    }
    return std::nullopt;
}

}  // namespace pelorin
