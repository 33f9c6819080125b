// Any bytes as an HDF5 file's, through the chunk index walk: the first 8
// bytes (little-endian) the dataset's header address, a byte of the file's
// sizes of addresses, the rest the file (the seeds: fuzz_hdf5index_seeds). Whatever the bytes, the walk reads
// only inside them, ends, and gives entries that hold together or nothing
// (where their chunks lie is the caller's to check).

#include "fuzz/FuzzSupport.h"

#include "sources/Hdf5ChunkIndex.h"

#include <cstdlib>
#include <cstring>

using namespace pelorin;

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 9) return 0;
    std::uint64_t header = 0;
    for (int i = 8; i-- > 0;) header = header << 8 | data[i];
    // The 9th byte: the sizes of offsets and lengths (2 bits each: 8, 2, 4,
    // 8 bytes) and the base (the high bits, in 64-byte steps).
    constexpr std::size_t kSizes[] = {8, 2, 4, 8};
    const Hdf5Addressing addressing{kSizes[data[8] & 3], kSizes[data[8] >> 2 & 3], std::uint64_t{data[8]} >> 4 << 6};
    const std::uint8_t* file = data + 9;
    const std::uint64_t length = size - 9;
    const FileBytes read = [file, length](std::uint64_t at, std::size_t n, unsigned char* out) {
        if (at > length || n > length - at) return false;
        if (n > 0) std::memcpy(out, file + at, n);
        return true;
    };
    constexpr std::size_t kMostEntries = 4096;
    const std::optional<StoredChunks> index = ReadChunkIndex(read, length, addressing, header, kMostEntries);
    if (!index) return 0;
    const std::size_t n = index->size();
    if (index->chunkDims.size() < 2 || n > kMostEntries || index->offsets.size() != n * index->rank() ||
        index->sizes.size() != n || index->filters.size() != n)
        std::abort();
    return 0;
}
