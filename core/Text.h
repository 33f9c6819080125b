#pragma once

#include <string>
#include <string_view>

namespace pelorin {

// Texts shown to the user: paths and labels, counted in characters of
// UTF-8, never cut inside one.

// Number of characters (UTF-8 code points) of a text.
int CharCount(std::string_view utf8);
// The text without its last `n` characters (UTF-8 code points); empty when it
// has no more than `n`.
std::string DropLastChars(std::string_view utf8, int n);

// Texts longer than 80 characters become their first 3 characters, "..." and
// their last 74 characters (file labels and titles). Characters are counted
// in UTF-8.
std::string Shorten80(std::string_view text);

// The path without its folder.
std::string FileNameOnly(const std::string& path);

// The file `name` in `folder`: "folder/name", the name alone for no folder,
// one slash between them where the folder already ends in one.
std::string PathInFolder(const std::string& folder, const std::string& name);

// Text shown in a file label.
inline std::string FileLabelText(const std::string& path) { return Shorten80(path); }

}  // namespace pelorin
