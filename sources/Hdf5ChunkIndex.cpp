#include "sources/Hdf5ChunkIndex.h"

#include <cstring>
#include <utility>

namespace pelorin {

namespace {

// Object headers and continuation blocks larger than this are left to the
// library: a dataset's header holds a few hundred bytes of messages, its
// attributes at most some kilobytes.
constexpr std::uint64_t kLargestHeaderBlock = std::uint64_t{16} << 20;
constexpr std::size_t kMostHeaderBlocks = 256;
constexpr unsigned kDeepestTree = 64;

constexpr std::uint16_t kLayoutMessage = 0x0008;
constexpr std::uint16_t kContinuationMessage = 0x0010;

// A little-endian unsigned number of `n` bytes.
std::uint64_t Le(const unsigned char* p, std::size_t n) {
    std::uint64_t v = 0;
    for (std::size_t i = n; i-- > 0;) v = v << 8 | p[i];
    return v;
}

// Whether the offsets of key `a` come before those of key `b` or equal
// them, compared as the index orders them: dimension by dimension.
bool Ordered(const unsigned char* a, const unsigned char* b, std::size_t dims) {
    for (std::size_t k = 0; k < dims; ++k) {
        const std::uint64_t x = Le(a + 8 * k, 8), y = Le(b + 8 * k, 8);
        if (x != y) return x < y;
    }
    return true;
}

// Whether an address of `size` bytes is the undefined one (every bit set).
bool Undefined(std::uint64_t a, std::size_t size) {
    return size >= 8 ? a == ~std::uint64_t{0} : a == (std::uint64_t{1} << (8 * size)) - 1;
}

// Reads the file's structures, no more bytes in all than the file holds
// (and a little for the prefixes read twice): in a file that holds together
// no two of them overlap, so a walk led round in circles, or to one node by
// many ways, runs out of bytes instead of on and on.
struct Reader {
    const FileBytes& read;
    const Hdf5Addressing& at;
    std::uint64_t length;
    mutable std::uint64_t left;
    // The file position of an address; false when it is undefined or its
    // sum with the base does not fit.
    bool place(std::uint64_t address, std::uint64_t& pos) const {
        if (Undefined(address, at.offsetSize) || address > ~std::uint64_t{0} - at.base) return false;
        pos = at.base + address;
        return true;
    }
    bool bytes(std::uint64_t pos, std::size_t n, std::vector<unsigned char>& out) const {
        if (pos > length || n > length - pos || n > left) return false;
        left -= n;
        out.resize(n);
        return n == 0 || read(pos, n, out.data());
    }
};

// A block of header messages to look through.
struct HeaderBlock {
    std::uint64_t pos = 0, length = 0;
};

struct Layout {
    std::vector<std::uint64_t> dims;
    std::uint64_t tree = 0;  // the address of the index's root node
    bool found = false, chunkedV1Tree = false;
};

// The layout message's body: version 3, chunked, the B-tree's address and
// the chunk's dimensions (the last the element's size).
void ReadLayout(const unsigned char* p, std::size_t n, const Hdf5Addressing& at, Layout& layout) {
    layout.found = true;
    if (n < 3 || p[0] != 3 || p[1] != 2) return;
    const std::size_t dims = p[2];
    if (dims < 2 || n < 3 + at.offsetSize + 4 * dims) return;
    layout.tree = Le(p + 3, at.offsetSize);
    layout.dims.resize(dims);
    for (std::size_t k = 0; k < dims; ++k) {
        layout.dims[k] = Le(p + 3 + at.offsetSize + 4 * k, 4);
        if (layout.dims[k] == 0) return;
    }
    layout.chunkedV1Tree = true;
}

// Looks through the messages of one block for the layout, noting each
// continuation; false when a message runs past the block.
bool ScanMessages(const std::vector<unsigned char>& block, std::size_t from, std::size_t to, int version,
                  bool creationOrder, const Hdf5Addressing& at, Layout& layout, std::vector<HeaderBlock>& more) {
    const std::size_t head = version == 1 ? 8 : (creationOrder ? 6 : 4);
    std::size_t p = from;
    while (to - p >= head) {
        const unsigned char* m = block.data() + p;
        const std::uint16_t type = version == 1 ? static_cast<std::uint16_t>(Le(m, 2)) : m[0];
        const std::size_t size = static_cast<std::size_t>(version == 1 ? Le(m + 2, 2) : Le(m + 1, 2));
        const unsigned flags = version == 1 ? m[4] : m[3];
        p += head;
        if (size > to - p) return false;
        const unsigned char* body = block.data() + p;
        if (type == kLayoutMessage) {
            // A shared layout is stored elsewhere: not read here.
            if (flags & 0x02) layout.found = true;
            else ReadLayout(body, size, at, layout);
        } else if (type == kContinuationMessage) {
            if (size < at.offsetSize + at.lengthSize || more.size() >= kMostHeaderBlocks) return false;
            more.push_back({Le(body, at.offsetSize), Le(body + at.offsetSize, at.lengthSize)});
        }
        p += size;
        if (layout.found) return true;
    }
    return true;
}

// The layout message of the object header at `header`.
std::optional<Layout> FindLayout(const Reader& r, std::uint64_t header) {
    std::uint64_t pos = 0;
    if (!r.place(header, pos)) return std::nullopt;
    std::vector<unsigned char> block;
    if (!r.bytes(pos, 16, block)) return std::nullopt;
    int version = 0;
    bool creationOrder = false;
    std::vector<HeaderBlock> more;
    Layout layout;
    if (std::memcmp(block.data(), "OHDR", 4) == 0) {
        // Version 2: flags, optional times and attribute limits, then the
        // first block's length in 1, 2, 4 or 8 bytes; a checksum after it.
        if (block[4] != 2) return std::nullopt;
        version = 2;
        const unsigned flags = block[5];
        creationOrder = (flags & 0x04) != 0;
        std::size_t prefix = 6 + ((flags & 0x20) ? 16 : 0) + ((flags & 0x10) ? 4 : 0);
        const std::size_t width = std::size_t{1} << (flags & 0x03);
        if (!r.bytes(pos, prefix + width, block)) return std::nullopt;
        const std::uint64_t length = Le(block.data() + prefix, width);
        prefix += width;
        if (length > kLargestHeaderBlock || pos > ~std::uint64_t{0} - prefix) return std::nullopt;
        if (!r.bytes(pos + prefix, static_cast<std::size_t>(length), block)) return std::nullopt;
        if (!ScanMessages(block, 0, block.size(), 2, creationOrder, r.at, layout, more)) return std::nullopt;
    } else if (block[0] == 1) {
        // Version 1: a 16-byte prefix whose last word is padding; the
        // messages' length at byte 8.
        version = 1;
        const std::uint64_t length = Le(block.data() + 8, 4);
        if (length > kLargestHeaderBlock || pos > ~std::uint64_t{0} - 16) return std::nullopt;
        if (!r.bytes(pos + 16, static_cast<std::size_t>(length), block)) return std::nullopt;
        if (!ScanMessages(block, 0, block.size(), 1, false, r.at, layout, more)) return std::nullopt;
    } else {
        return std::nullopt;
    }
    for (std::size_t i = 0; !layout.found && i < more.size(); ++i) {
        if (i >= kMostHeaderBlocks || more[i].length > kLargestHeaderBlock || !r.place(more[i].pos, pos) ||
            !r.bytes(pos, static_cast<std::size_t>(more[i].length), block))
            return std::nullopt;
        std::size_t from = 0, to = block.size();
        if (version == 2) {
            // "OCHK", the messages, a checksum.
            if (to < 8 || std::memcmp(block.data(), "OCHK", 4) != 0) return std::nullopt;
            from = 4;
            to -= 4;
        }
        if (!ScanMessages(block, from, to, version, creationOrder, r.at, layout, more)) return std::nullopt;
    }
    if (!layout.found) return std::nullopt;
    return layout;
}

}  // namespace

std::optional<StoredChunks> ReadChunkIndex(const FileBytes& read, std::uint64_t fileLength,
                                           const Hdf5Addressing& addressing, std::uint64_t header,
                                           std::size_t maxEntries, std::uint64_t firstFrom, std::uint64_t firstTo) {
    if (addressing.offsetSize < 2 || addressing.offsetSize > 8 || addressing.lengthSize < 2 ||
        addressing.lengthSize > 8)
        return std::nullopt;
    constexpr std::uint64_t kPrefixesAgain = 4096;
    const Reader r{read, addressing, fileLength, fileLength > ~std::uint64_t{0} - kPrefixesAgain ? fileLength : fileLength + kPrefixesAgain};
    const std::optional<Layout> layout = FindLayout(r, header);
    if (!layout || !layout->chunkedV1Tree) return std::nullopt;
    StoredChunks chunks;
    chunks.chunkDims = layout->dims;
    if (Undefined(layout->tree, addressing.offsetSize)) return chunks;  // no chunk written yet

    // The nodes: "TREE", type 1 (chunks), level, entries used, the two
    // siblings; then key, child, key, ..., child, key. A key is the chunk's
    // size and filter mask (4 bytes each) and an offset per dimension of
    // the layout (8 bytes each); a leaf's child is the chunk's address.
    const std::size_t dims = layout->dims.size();
    const std::size_t keySize = 8 + 8 * dims, o = addressing.offsetSize;
    const std::size_t nodeHead = 8 + 2 * o;
    std::vector<std::pair<std::uint64_t, int>> pending{{layout->tree, -1}};  // address, level expected (-1: the root)
    std::vector<unsigned char> node;
    while (!pending.empty()) {
        const auto [address, expected] = pending.back();
        pending.pop_back();
        std::uint64_t pos = 0;
        if (!r.place(address, pos) || !r.bytes(pos, nodeHead, node)) return std::nullopt;
        if (std::memcmp(node.data(), "TREE", 4) != 0 || node[4] != 1) return std::nullopt;
        const int level = node[5];
        const std::size_t used = static_cast<std::size_t>(Le(node.data() + 6, 2));
        if (expected < 0 ? level > static_cast<int>(kDeepestTree) : level != expected) return std::nullopt;
        if (used == 0) {
            if (expected < 0) continue;  // an empty root
            return std::nullopt;
        }
        if (level == 0 && used > maxEntries - chunks.size()) return std::nullopt;
        const std::size_t length = nodeHead + (used + 1) * keySize + used * o;
        if (!r.bytes(pos, length, node)) return std::nullopt;
        for (std::size_t i = 0; i < used; ++i) {
            const unsigned char* key = node.data() + nodeHead + i * (keySize + o);
            const unsigned char* nextKey = key + keySize + o;
            // The keys bound their children's chunks from below and above,
            // in the order of the chunks' offsets.
            if (!Ordered(key + 8, nextKey + 8, dims - 1)) return std::nullopt;
            const std::uint64_t child = Le(key + keySize, o);
            if (level > 0) {
                // A child whose chunks all start along the first dimension
                // before `firstFrom` minus a chunk, or at `firstTo` or
                // after, holds none wanted.
                const std::uint64_t lo = Le(key + 8, 8), hi = Le(nextKey + 8, 8), along = layout->dims[0];
                if (lo >= firstTo || (firstFrom >= along && hi <= firstFrom - along)) continue;
                pending.emplace_back(child, level - 1);
                continue;
            }
            std::uint64_t at = 0;
            if (!r.place(child, at)) return std::nullopt;
            // The last offset, along the element, is always 0.
            if (Le(key + 8 + 8 * (dims - 1), 8) != 0) return std::nullopt;
            chunks.sizes.push_back(static_cast<std::uint32_t>(Le(key, 4)));
            chunks.filters.push_back(static_cast<std::uint32_t>(Le(key + 4, 4)));
            for (std::size_t k = 0; k + 1 < dims; ++k) chunks.offsets.push_back(Le(key + 8 + 8 * k, 8));
            chunks.addresses.push_back(at);
        }
    }
    return chunks;
}

}  // namespace pelorin
