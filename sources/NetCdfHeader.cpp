/*
 * Walks the header of a classic NetCDF file field by field and reports the first declaration that
 * the file's size cannot hold. ClassicHeaderFault reads the four magic bytes and hands the same
 * HeaderBytes, now standing at byte 4, to HeaderCheck. That takes the record count, the
 * dimensions, the global attributes and the variables in this order, because a list is found only
 * where the one before it ended. A misfit is thrown as a Fault from whatever depth and turned into
 * the returned text in one place. Names are read for the messages, while attribute values are only
 * skipped.
 */
#include "sources/NetCdfHeader.h"

#include "core/PelorinError.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <vector>

namespace pelorin {

namespace {

// What the header declares beyond the file, as the refusal tells it.
struct Fault {
    std::string what;
    bool values = false;  // the header holds together; its values do not fit
};

// The file's bytes in order from its start, read through a buffer.
class HeaderBytes {
public:
    HeaderBytes(int fd, std::int64_t size) : fd_(fd), size_(size) {}

    std::int64_t left() const { return size_ - pos_; }

    // Serves a request in pieces when it straddles the buffer's end or exceeds the buffer. After
    // fill() the position lies inside the buffer, so a pass copies at least one byte and the loop
    // ends.
    void read(unsigned char* out, std::size_t n) {
        while (n > 0) {
            if (pos_ >= bufStart_ + bufLen_) fill();
            const std::size_t at = static_cast<std::size_t>(pos_ - bufStart_);
            const std::size_t take = std::min(n, static_cast<std::size_t>(bufLen_) - at);
            std::memcpy(out, buf_.data() + at, take);
            out += take;
            n -= take;
            pos_ += static_cast<std::int64_t>(take);
        }
    }
    void skip(std::uint64_t n, const char* what) {
        // Compared before the cast to a signed number, so a huge declared length cannot move the
        // position backwards. Skipping reads nothing: the next read() refills if the position has
        // left the buffer.
        if (n > static_cast<std::uint64_t>(left())) throw Fault{what};
        pos_ += static_cast<std::int64_t>(n);
    }
    std::uint64_t number(int bytes) {
        std::array<unsigned char, 8> b{};
        read(b.data(), static_cast<std::size_t>(bytes));
        std::uint64_t v = 0;
        // The format stores numbers big-endian, whatever the machine: the bytes 00 00 01 02 give
        // 258.
        for (int i = 0; i < bytes; ++i) v = v << 8 | b[static_cast<std::size_t>(i)];
        return v;
    }

private:
    void fill() {
        if (pos_ >= size_) throw Fault{"it runs past the end of the file"};
        ssize_t n;
        // pread leaves the descriptor's own offset alone, so other users of `fd` are not
        // disturbed. A read interrupted by a signal is repeated.
        do n = ::pread(fd_, buf_.data(), buf_.size(), pos_);
        while (n < 0 && errno == EINTR);
        // A read of 0 bytes means the file is shorter than the size given; without this stop
        // read() would loop without progress.
        if (n <= 0) throw Fault{"it runs past the end of the file"};
        bufStart_ = pos_;
        bufLen_ = n;
    }

    int fd_;
    std::int64_t size_;
    std::int64_t pos_ = 0;
    std::array<unsigned char, 1 << 16> buf_{};
    std::int64_t bufStart_ = 0, bufLen_ = 0;
};

constexpr std::uint32_t kDimensionTag = 0x0A, kVariableTag = 0x0B, kAttributeTag = 0x0C;

// The size of a value of a classic type; 0 for a type number no format has.
std::uint64_t TypeSize(std::uint64_t type) {
    switch (type) {
    case 1: case 2: case 7: return 1;   // byte, char, ubyte
    case 3: case 8: return 2;           // short, ushort
    case 4: case 5: case 9: return 4;   // int, float, uint
    case 6: case 10: case 11: return 8; // double, int64, uint64
    default: return 0;
    }
}

class HeaderCheck {
public:
    // Counts and lengths take 8 bytes in the 64-bit data format and 4 in the others; offsets take
    // 8 in both 64-bit formats.
    HeaderCheck(HeaderBytes& in, std::int64_t fileSize, bool cdf5, bool offset64)
        : in_(in), fileSize_(static_cast<std::uint64_t>(fileSize)), count_(cdf5 ? 8 : 4), offset_(offset64 ? 8 : 4) {}

    void run() {
        numrecs_ = in_.number(count_);
        // All bits set marks a record count that was not known when the header was written.
        streaming_ = numrecs_ == (count_ == 8 ? ~std::uint64_t{0} : 0xFFFFFFFFu);
        dimensions();
        attributes();
        variables();
    }

private:
    // A list's tag and its number of elements, each taking at least
    // `least` bytes of the file; 0 for an absent list.
    std::uint64_t list(std::uint32_t tag, std::uint64_t least, const char* what) {
        const std::uint64_t t = in_.number(4);
        const std::uint64_t n = in_.number(count_);
        if (t == 0 && n == 0) return 0;
        if (t != tag) throw Fault{std::string("the list of ") + what + "s is damaged"};
        // Divides rather than multiplies, so a huge count cannot overflow. With 80 bytes left and
        // dimensions of at least 8 bytes, 10 pass and 11 are refused before anything is stored for
        // them.
        if (n > static_cast<std::uint64_t>(in_.left()) / least)
            throw Fault{"it declares " + std::to_string(n) + " " + what + (n == 1 ? "" : "s")};
        return n;
    }
    std::string name() {
        const std::uint64_t n = in_.number(count_);
        if (n > static_cast<std::uint64_t>(in_.left()))
            throw Fault{"it declares a name of " + std::to_string(n) + " bytes"};
        std::string s(static_cast<std::size_t>(n), '\0');
        in_.read(reinterpret_cast<unsigned char*>(s.data()), s.size());
        // Names are padded to a multiple of 4 bytes: 5 bytes are followed by 3 more, 8 by none
        // because of the outer remainder.
        in_.skip((4 - n % 4) % 4, "it runs past the end of the file");
        return s;
    }
    void dimensions() {
        const std::uint64_t n = list(kDimensionTag, 2 * count_, "dimension");
        for (std::uint64_t i = 0; i < n; ++i) {
            name();
            // Kept in file order, since a variable names its dimensions by their position in this
            // list.
            lengths_.push_back(in_.number(count_));
        }
    }
    void attributes() {
        const std::uint64_t n = list(kAttributeTag, 2 * count_ + 4, "attribute");
        for (std::uint64_t i = 0; i < n; ++i) {
            const std::string what = name();
            const std::uint64_t size = TypeSize(in_.number(4));
            if (size == 0) throw Fault{"the attribute " + QuotedExcerpt(what) + " has no type"};
            const std::uint64_t values = in_.number(count_);
            if (values > static_cast<std::uint64_t>(in_.left()) / size)
                throw Fault{"the attribute " + QuotedExcerpt(what) + " declares " + std::to_string(values) + " values"};
            // Cannot overflow: the check above keeps the product within the bytes left.
            const std::uint64_t bytes = values * size;
            in_.skip(bytes + (4 - bytes % 4) % 4, "it runs past the end of the file");
        }
    }
    void variables() {
        // A lower bound for one variable. With 4-byte counts and offsets, an empty name, no
        // dimensions and no attributes it is 3 * 4 + 12 + 4 = 28 bytes.
        const std::uint64_t n = list(kVariableTag, 3 * count_ + 12 + offset_, "variable");
        for (std::uint64_t i = 0; i < n; ++i) {
            const std::string what = name();
            const std::uint64_t rank = in_.number(count_);
            if (rank > static_cast<std::uint64_t>(in_.left()) / count_)
                throw Fault{"the variable " + QuotedExcerpt(what) + " declares " + std::to_string(rank) +
                            " dimensions"};
            // The bytes its values take: any factor 0 makes it none.
            std::uint64_t cells = 1;
            bool beyond = false;
            for (std::uint64_t d = 0; d < rank; ++d) {
                const std::uint64_t id = in_.number(count_);
                if (id >= lengths_.size())
                    throw Fault{"the variable " + QuotedExcerpt(what) + " on a dimension the file lacks"};
                std::uint64_t len = lengths_[id];
                // A stored length of 0 marks the record dimension, whose length is the number of
                // records, taken as 0 when that is unknown.
                if (len == 0) len = streaming_ ? 0 : numrecs_;
                if (len == 0) cells = 0;
                // Tests the product before making it. In a file of 1000 bytes, lengths 50 and 30
                // give 1000 / 50 = 20, and 30 is above that. The loop goes on, because a later
                // length of 0 still makes the variable empty and cancels `beyond`.
                if (cells != 0 && len > fileSize_ / cells) beyond = true;
                else cells *= len;
            }
            attributes();
            const std::uint64_t size = TypeSize(in_.number(4));
            if (size == 0) throw Fault{"the variable " + QuotedExcerpt(what) + " has no type"};
            in_.number(count_);  // vsize: the library works it out again
            const std::uint64_t begin = in_.number(offset_);
            // `cells` counts values, and the type is read only after the dimensions, so the bytes
            // are compared here by a second division.
            if (cells != 0 && (beyond || cells > fileSize_ / size))
                throw Fault{"the variable " + QuotedExcerpt(what) + " takes more", true};
            // A variable without values (no records yet) may begin where
            // the file will grow to.
            if (cells != 0 && begin > fileSize_)
                throw Fault{"the values of " + QuotedExcerpt(what) + " begin after the end of the file"};
        }
    }

    HeaderBytes& in_;
    std::uint64_t fileSize_;
    int count_, offset_;
    std::uint64_t numrecs_ = 0;
    bool streaming_ = false;
    std::vector<std::uint64_t> lengths_;
};

}  // namespace

std::optional<std::string> ClassicHeaderFault(int fd, std::int64_t fileSize) {
    HeaderBytes in(fd, fileSize);
    try {
        std::array<unsigned char, 4> magic{};
        // Too short for a magic number, so not this format; the library is left to judge it, as it
        // is for other magic bytes below.
        if (fileSize < 4) return std::nullopt;
        in.read(magic.data(), magic.size());
        if (std::memcmp(magic.data(), "CDF", 3) != 0 || (magic[3] != 1 && magic[3] != 2 && magic[3] != 5))
            return std::nullopt;
        HeaderCheck(in, fileSize, magic[3] == 5, magic[3] != 1).run();
    } catch (const Fault& f) {
        // Tells a file that was probably cut short from a header that contradicts itself.
        if (f.values)
            return "it ends before the values its header declares: truncated, or a damaged header (" + f.what +
                   " than the file's " + std::to_string(fileSize) + " bytes)";
        return "its header does not fit the file's " + std::to_string(fileSize) + " bytes: " + f.what;
    }
    return std::nullopt;
}

}  // namespace pelorin
