#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace pelorin {

// Checks the header of a classic, 64-bit offset or 64-bit data NetCDF file
// (magic "CDF" and 1, 2 or 5) against the size of the file before the
// library reads it: the library allocates whatever a header declares. Every
// count of dimensions, attributes and variables, every name and attribute
// value must fit in the bytes the file holds; every variable's values
// (its dimensions' lengths, the record dimension's by the number of
// records, times its type's size) and the offset where they begin must lie
// within the file. Reads the open descriptor `fd` of a file of `fileSize`
// bytes from its start. Returns what is wrong, or nothing when the header
// holds together or the file is of another format.
std::optional<std::string> ClassicHeaderFault(int fd, std::int64_t fileSize);

}  // namespace pelorin
