#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace pelorin {

// Reads `n` bytes from the file position `at` into `out`; false when the
// file does not hold them.
using FileBytes = std::function<bool(std::uint64_t at, std::size_t n, unsigned char* out)>;

// How an HDF5 file writes its addresses: the superblock's sizes of offsets
// and of lengths (2, 4 or 8 bytes), and the file position every address
// counts from (the size of a user block before the superblock).
struct Hdf5Addressing {
    std::size_t offsetSize = 8;
    std::size_t lengthSize = 8;
    std::uint64_t base = 0;
};

// What a chunked dataset's index holds, entry by entry.
struct StoredChunks {
    // The chunk's extent per dimension of the dataset, then the size of
    // one element, as the layout gives them.
    std::vector<std::uint64_t> chunkDims;
    std::size_t rank() const { return chunkDims.empty() ? 0 : chunkDims.size() - 1; }
    // Per entry: its first element's index per dimension (rank() of them
    // after each other), the file position of its bytes, how many bytes it
    // takes and the mask of the filters it skipped.
    std::vector<std::uint64_t> offsets;
    std::vector<std::uint64_t> addresses;
    std::vector<std::uint32_t> sizes, filters;
    std::size_t size() const { return addresses.size(); }
};

// The chunk index of the dataset whose object header is at `header` (an
// address as the library gives it), read from the file's bytes: the index
// of the layouts every NetCDF-4 file written for the 1.8 format has (layout
// message version 3, a version 1 B-tree of chunks). Walked once, one read
// per node, instead of a lookup in the library per chunk.
// Nothing, having taken nothing for true, when the dataset is stored any
// other way (contiguous, another index, an object header version it does
// not know) or when what it reads does not hold together (a signature,
// version, node type or level out of place, a node or address outside the
// `fileLength` bytes of the file, keys out of order, more than `maxEntries`
// entries, more bytes read in all than the file holds): the caller then
// reads through the library, which says what is wrong. The entries are as
// the file gives them: the caller checks them against the dataset's shape.
// With `firstFrom`/`firstTo`, only chunks meeting those elements along the
// first dimension are wanted: the walk leaves out the branches whose keys
// say they hold none (it may still give others).
std::optional<StoredChunks> ReadChunkIndex(const FileBytes& read, std::uint64_t fileLength,
                                           const Hdf5Addressing& addressing, std::uint64_t header,
                                           std::size_t maxEntries, std::uint64_t firstFrom = 0,
                                           std::uint64_t firstTo = ~std::uint64_t{0});

}  // namespace pelorin
