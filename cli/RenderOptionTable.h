#pragma once

#include <QString>

#include <span>
#include <string>

namespace pelorin {

struct RenderOptions;

// One option of pelorin-render. The parser, --help and the OPTIONS section of
// the manual page are all made from the table of these, so they cannot
// drift apart.
struct RenderOptionSpec {
    const char* name;       // without the leading "--"
    const char* valueName;  // shown after the name; nullptr for an option that takes no value
    const char* help;       // one line of --help, and the option's text in the manual page
    bool repeatable;        // false: given twice is a usage error
    // Takes one occurrence of the option (its value, or an empty text for an
    // option without one) into the options. Returns the usage error, or an
    // empty text. nullptr for --help and --version, which the parser answers.
    std::string (*take)(const QString& value, RenderOptions& options);
};

// Every option, in the order --help and the manual page list them.
std::span<const RenderOptionSpec> RenderOptionTable();

// The option's name and value as --help shows them: "--years OLD:YOUNG".
std::string OptionSynopsis(const RenderOptionSpec& spec);

// The OPTIONS section of the manual page (roff), without its heading.
std::string ManPageOptions();

// The OPTIONS section of the viewer's manual page, from its option table.
std::string ViewerManPageOptions();

}  // namespace pelorin
