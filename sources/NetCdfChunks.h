#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace pelorin {

// What a variable's attributes make of its values: NaN, the fill value,
// each missing_value and what lies outside the valid range become Missing;
// the rest is unpacked by scale_factor and add_offset (Missing where that
// overflows).
struct ValueRules {
    double fill = std::numeric_limits<double>::quiet_NaN();  // none: equals no value
    std::vector<double> missing;
    double lo = -std::numeric_limits<double>::infinity(), hi = std::numeric_limits<double>::infinity();
    double scale = 1, offset = 0;
    // Applies the rules to `n` values in place.
    void apply(double* values, std::size_t n) const;
};

// A slice of a NetCDF variable to be read as doubles: `start`/`count` per
// dimension of the variable, into `out` in the variable's order.
struct NetCdfSlice {
    int nc = -1;   // the library's id of the open file (its root group)
    int var = -1;  // the variable in it
    int type = 0;  // its nc_type
    std::vector<std::size_t> start, count;
    std::vector<std::size_t> dimLengths;  // every dimension's length
    double* out = nullptr;
    std::string path, varName;
    // Applied to every value as it is placed, while it is still in the
    // cache; none: the values as the library gives them.
    const ValueRules* rules = nullptr;
};

// Where ReadChunksDirect finds the chunks: Any (the first of the two that
// takes the variable) is the program's; the others are there to test each.
enum class ChunkSource { Any, Index, Image };

// Reads a chunked NetCDF-4 variable stored without filters chunk by chunk
// straight from the file's bytes, the file's byte order and type turned
// into doubles here. Two ways, in this order:
// * Index: the chunk index walked from the file (ReadChunkIndex), then the
//   chunks the slice meets read in the file's order, those stored one
//   after the other in one read, straight into the slice's buffer where
//   they are runs of it. Only the chunks the slice meets are read.
// * Image: for the indexes the walk does not know, the file read whole in
//   one call (it may hold little besides the variable), each chunk found
//   by the HDF5 library and copied out of that image.
// The same doubles as the library's own read of the slice
// (nc_get_vara_double): the same values converted the same way; a chunk
// never written comes through the library, with the fill value it gives.
// Returns false, having read nothing, for what it does not take (another
// format, a contiguous or filtered variable, a type other than IEEE floats
// and plain integers, a file much larger than the slice when the image is
// needed): the caller reads those through the library. Throws PelorinError
// (BadData) for a chunk of the wrong size, one outside the file, an index
// naming a chunk twice or out of place, or a file that changed while read.
bool ReadChunksDirect(const NetCdfSlice& slice, int fd, std::int64_t fileSize, ChunkSource from = ChunkSource::Any);

// Turns `n` values of the numeric nc_type `type`, in the machine's own
// layout and stored at the end of the `n` doubles from `values`, into those
// doubles in place, converted as the library converts them. False for a
// type it does not know (nothing changed).
bool WidenInPlace(int type, double* values, std::size_t n);

}  // namespace pelorin
