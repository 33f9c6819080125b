// Writes a manual page: the page's text with its OPTIONS-TABLE line replaced
// by the options of the command's option table, or with --viewer by those of
// the viewer's.

#include "cli/RenderOptionTable.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

int main(int argc, char* argv[]) {
    const bool viewer = argc == 4 && std::string(argv[1]) == "--viewer";
    // With the flag, argc and argv move on by one, so PAGE.in and PAGE are argv[1] and argv[2] in
    // both forms.
    if (viewer) {
        --argc;
        ++argv;
    }
    if (argc != 3) {
        std::cerr << "usage: pelorin-render-manpage [--viewer] PAGE.in PAGE\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // An empty page passes this test: inserting no characters sets the fail bit of text, not of
    // in. It is refused below for want of the marker.
    if (!in) {
        std::cerr << "pelorin-render-manpage: cannot read " << argv[1] << '\n';
        return 1;
    }
    std::string page = text.str();
    const std::string marker = ".\\\" OPTIONS-TABLE\n";
    const std::size_t at = page.find(marker);
    if (at == std::string::npos) {
        std::cerr << "pelorin-render-manpage: " << argv[1] << " has no OPTIONS-TABLE line\n";
        return 1;
    }
    page.replace(at, marker.size(), viewer ? pelorin::ViewerManPageOptions() : pelorin::ManPageOptions());
    const std::string temporary = std::string(argv[2]) + ".tmp";
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << page;
    out.close();
    // The stream is closed before this test, so a failure to flush the last bytes counts too. PAGE
    // is replaced only by the rename, and a failed write leaves the old page in place.
    if (!out || std::rename(temporary.c_str(), argv[2]) != 0) {
        std::cerr << "pelorin-render-manpage: cannot write " << argv[2] << '\n';
        std::remove(temporary.c_str());
        return 1;
    }
    return 0;
}
