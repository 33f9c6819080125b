#include "sources/NetCdfChunks.h"

#include "sources/Hdf5ChunkIndex.h"

#include "core/Constants.h"
#include "core/LargeValues.h"
#include "core/PelorinError.h"

#include <hdf5.h>
#include <hdf5_hl.h>  // H5LTopen_file_image
#include <netcdf.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>

namespace pelorin {

namespace {

constexpr double kLargest = std::numeric_limits<double>::max();

[[noreturn]] void Refuse(const NetCdfSlice& s, const std::string& what) {
    throw PelorinError("The variable " + s.varName + " cannot be read (" + what + ")", s.path, 0,
                       PelorinError::Kind::BadData);
}

// An HDF5 identifier closed with the file, dataset, type or list it names.
class H5Id {
public:
    H5Id(hid_t id, herr_t (*close)(hid_t)) : id_(id), close_(close) {}
    H5Id(const H5Id&) = delete;
    H5Id& operator=(const H5Id&) = delete;
    ~H5Id() {
        if (id_ >= 0) close_(id_);
    }
    hid_t get() const { return id_; }
    bool ok() const { return id_ >= 0; }

private:
    hid_t id_;
    herr_t (*close_)(hid_t);
};

// The library's report of its errors on the standard error stream, off
// while this lives: a refusal here says what is wrong, or the library's own
// read takes over.
class QuietErrors {
public:
    QuietErrors() {
        H5Eget_auto2(H5E_DEFAULT, &func_, &data_);
        H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
    }
    QuietErrors(const QuietErrors&) = delete;
    QuietErrors& operator=(const QuietErrors&) = delete;
    ~QuietErrors() { H5Eset_auto2(H5E_DEFAULT, func_, data_); }

private:
    H5E_auto2_t func_ = nullptr;
    void* data_ = nullptr;
};

// One value of type T read from `src`, its bytes turned over when `swap`.
template <class T>
T Load(const unsigned char* src, bool swap) {
    if constexpr (sizeof(T) == 1) {
        T v;
        std::memcpy(&v, src, 1);
        return v;
    } else {
        using U = std::conditional_t<sizeof(T) == 2, std::uint16_t,
                                     std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>>;
        U u;
        std::memcpy(&u, src, sizeof u);
        if (swap) {
            if constexpr (sizeof(T) == 2) u = __builtin_bswap16(u);
            else if constexpr (sizeof(T) == 4) u = __builtin_bswap32(u);
            else u = __builtin_bswap64(u);
        }
        T v;
        std::memcpy(&v, &u, sizeof v);
        return v;
    }
}

// `n` values of type T from `src` into doubles from `dst`, by the C
// conversion the library's own conversion to double is. Reads each value
// before its double is written: `src` may be the end of the doubles' own
// storage (each value then lies at or after the double it becomes).
template <class T>
void Widen(const unsigned char* src, std::size_t n, bool swap, double* dst) {
    for (std::size_t i = 0; i < n; ++i) {
        const T v = Load<T>(src + i * sizeof(T), swap);
        dst[i] = static_cast<double>(v);
    }
}

using WidenFn = void (*)(const unsigned char*, std::size_t, bool, double*);

WidenFn WidenFor(int type) {
    switch (type) {
    case NC_BYTE: return Widen<signed char>;
    case NC_UBYTE: return Widen<unsigned char>;
    case NC_SHORT: return Widen<std::int16_t>;
    case NC_USHORT: return Widen<std::uint16_t>;
    case NC_INT: return Widen<std::int32_t>;
    case NC_UINT: return Widen<std::uint32_t>;
    case NC_INT64: return Widen<std::int64_t>;
    case NC_UINT64: return Widen<std::uint64_t>;
    case NC_FLOAT: return Widen<float>;
    case NC_DOUBLE: return Widen<double>;
    default: return nullptr;
    }
}

std::size_t SizeOf(int type) {
    switch (type) {
    case NC_BYTE:
    case NC_UBYTE: return 1;
    case NC_SHORT:
    case NC_USHORT: return 2;
    case NC_INT:
    case NC_UINT:
    case NC_FLOAT: return 4;
    case NC_INT64:
    case NC_UINT64:
    case NC_DOUBLE: return 8;
    default: return 0;
    }
}

// Whether the file's type of the dataset is the one the NetCDF type names,
// as IEEE floats or plain integers of either byte order (nothing else is
// converted here); then whether its bytes are in the other order.
std::optional<bool> SwapOf(hid_t fileType, int ncType) {
    const H5T_order_t native = H5Tget_order(H5T_NATIVE_INT);
    const H5T_order_t order = H5Tget_order(fileType);
    if (order != H5T_ORDER_LE && order != H5T_ORDER_BE) return std::nullopt;
    const bool le = order == H5T_ORDER_LE;
    if (ncType == NC_FLOAT || ncType == NC_DOUBLE) {
        const hid_t want = ncType == NC_FLOAT ? (le ? H5T_IEEE_F32LE : H5T_IEEE_F32BE)
                                              : (le ? H5T_IEEE_F64LE : H5T_IEEE_F64BE);
        if (H5Tequal(fileType, want) <= 0) return std::nullopt;
        return order != native;
    }
    if (H5Tget_class(fileType) != H5T_INTEGER || H5Tget_size(fileType) != SizeOf(ncType) ||
        H5Tget_precision(fileType) != 8 * SizeOf(ncType) || H5Tget_offset(fileType) != 0)
        return std::nullopt;
    const bool isSigned = ncType == NC_BYTE || ncType == NC_SHORT || ncType == NC_INT || ncType == NC_INT64;
    if (H5Tget_sign(fileType) != (isSigned ? H5T_SGN_2 : H5T_SGN_NONE)) return std::nullopt;
    return order != native;
}

// Row-major strides of a box of the given extents.
void StridesOf(const std::vector<std::size_t>& dims, std::vector<std::size_t>& strides) {
    strides.assign(dims.size(), 1);
    for (std::size_t k = dims.size(); k-- > 1;) strides[k - 1] = strides[k] * dims[k];
}

// Copies the box `extent` of a block laid out row-major over `srcDims`
// (starting at `srcOrigin` in it) into the slice's buffer (row-major over
// its counts, at `dstOrigin`), a run along the last dimension at a time.
struct Scatter {
    std::vector<std::size_t> srcStrides, at;
    void operator()(const unsigned char* src, std::size_t esize, const std::vector<std::size_t>& srcDims,
                    const std::vector<std::size_t>& srcOrigin, WidenFn widen, bool swap, double* out,
                    const std::vector<std::size_t>& dstStridesOfOut, const std::vector<std::size_t>& dstOrigin,
                    const std::vector<std::size_t>& extent, const ValueRules* rules) {
        StridesOf(srcDims, srcStrides);
        const std::size_t n = extent.size(), last = n - 1;
        at.assign(n, 0);
        for (;;) {
            std::size_t s = 0, d = 0;
            for (std::size_t k = 0; k < n; ++k) {
                s += (srcOrigin[k] + at[k]) * srcStrides[k];
                d += (dstOrigin[k] + at[k]) * dstStridesOfOut[k];
            }
            widen(src + s * esize, extent[last], swap, out + d);
            if (rules) rules->apply(out + d, extent[last]);
            std::size_t k = last;
            while (k-- > 0) {
                if (++at[k] < extent[k]) break;
                at[k] = 0;
            }
            if (k == static_cast<std::size_t>(-1)) return;
        }
    }
};

}  // namespace

void ValueRules::apply(double* values, std::size_t n) const {
    const bool packed = scale != 1.0 || offset != 0.0;
    if (missing.empty()) {
        // Without a list of missing values: the same tests without a
        // branch, which the compiler turns into vector code.
        const double s = packed ? scale : 1.0, o = packed ? offset : 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            const double v = values[i];
            const double u = packed ? v * s + o : v;
            const bool bad = (v != v) | (v == fill) | (v < lo) | (v > hi) | !(std::fabs(u) <= kLargest);
            values[i] = bad ? Missing : u;
        }
        return;
    }
    for (std::size_t i = 0; i < n; ++i) {
        double v = values[i];
        if (std::isnan(v) || v == fill || v < lo || v > hi || std::find(missing.begin(), missing.end(), v) != missing.end()) {
            values[i] = Missing;
            continue;
        }
        if (packed) v = v * scale + offset;
        values[i] = std::isfinite(v) ? v : Missing;
    }
}

bool WidenInPlace(int type, double* values, std::size_t n) {
    const WidenFn widen = WidenFor(type);
    if (!widen) return false;
    if (type == NC_DOUBLE) return true;
    const unsigned char* tail = reinterpret_cast<const unsigned char*>(values) + n * (8 - SizeOf(type));
    widen(tail, n, false, values);
    return true;
}

namespace {

// The variable as the NetCDF library describes it, when it is read here:
// NetCDF-4, chunked, of a type converted here.
struct ChunkPlan {
    std::size_t n = 0, esize = 0;
    WidenFn widen = nullptr;
    std::vector<std::size_t> chunk;
    std::uint64_t chunkBytes = 0;
};

std::optional<ChunkPlan> PlanChunks(const NetCdfSlice& s, std::int64_t fileSize) {
    ChunkPlan p;
    p.n = s.count.size();
    p.widen = WidenFor(s.type);
    p.esize = SizeOf(s.type);
    if (p.n == 0 || !p.widen || fileSize <= 0 || s.start.size() != p.n || s.dimLengths.size() != p.n) return std::nullopt;
    int format = 0;
    if (nc_inq_format(s.nc, &format) != NC_NOERR || (format != NC_FORMAT_NETCDF4 && format != NC_FORMAT_NETCDF4_CLASSIC))
        return std::nullopt;
    int storage = NC_CONTIGUOUS;
    p.chunk.assign(p.n, 0);
    if (nc_inq_var_chunking(s.nc, s.var, &storage, p.chunk.data()) != NC_NOERR || storage != NC_CHUNKED)
        return std::nullopt;
    double bytes = static_cast<double>(p.esize);
    for (std::size_t k = 0; k < p.n; ++k) {
        if (p.chunk[k] == 0 || s.count[k] == 0 || s.start[k] + s.count[k] > s.dimLengths[k]) return std::nullopt;
        bytes *= static_cast<double>(p.chunk[k]);
    }
    if (bytes > static_cast<double>(fileSize)) return std::nullopt;
    p.chunkBytes = static_cast<std::uint64_t>(bytes);
    return p;
}

// The variable's dataset in the open HDF5 file. A variable named as a
// dimension it is not the coordinate of is stored under another name (the
// dimension's own dataset has its name).
hid_t OpenVariable(hid_t file, const std::string& name) {
    const hid_t id = H5Dopen2(file, ("_nc4_non_coord_" + name).c_str(), H5P_DEFAULT);
    return id >= 0 ? id : H5Dopen2(file, name.c_str(), H5P_DEFAULT);
}

// Whether the dataset is the variable as the NetCDF library sees it:
// chunked as it says, without filters, of the same extent and a type read
// here; then whether its bytes are in the other order.
std::optional<bool> CheckDataset(hid_t data, const NetCdfSlice& s, const ChunkPlan& p) {
    const H5Id plan(H5Dget_create_plist(data), H5Pclose), type(H5Dget_type(data), H5Tclose),
        space(H5Dget_space(data), H5Sclose);
    if (!plan.ok() || !type.ok() || !space.ok()) return std::nullopt;
    if (H5Pget_layout(plan.get()) != H5D_CHUNKED || H5Pget_nfilters(plan.get()) != 0) return std::nullopt;
    const int n = static_cast<int>(p.n);
    std::vector<hsize_t> h5chunk(p.n), extent(p.n);
    if (H5Pget_chunk(plan.get(), n, h5chunk.data()) != n) return std::nullopt;
    if (H5Sget_simple_extent_ndims(space.get()) != n || H5Sget_simple_extent_dims(space.get(), extent.data(), nullptr) != n)
        return std::nullopt;
    for (std::size_t k = 0; k < p.n; ++k)
        if (h5chunk[k] != p.chunk[k] || extent[k] != s.dimLengths[k]) return std::nullopt;
    return SwapOf(type.get(), s.type);
}

// Where one chunk goes: the box of it the slice meets, where that box
// starts in the chunk and in the slice's buffer.
class ChunkPlacing {
public:
    ChunkPlacing(const NetCdfSlice& s, const ChunkPlan& p, bool swap) : s_(s), p_(p), swap_(swap) {
        const std::size_t n = p.n;
        lo_.resize(n), box_.resize(n), srcOrigin_.resize(n), dstOrigin_.resize(n), zero_.assign(n, 0);
        StridesOf(s.count, outStrides_);
        // A chunk lies in one run of the buffer when all its dimensions
        // after its first one of more than one step span the slice whole.
        std::size_t firstLong = n;
        for (std::size_t k = 0; k < n; ++k)
            if (p.chunk[k] > 1) {
                firstLong = k;
                break;
            }
        for (std::size_t k = firstLong + 1; k < n; ++k) chunkIsRun_ = chunkIsRun_ && p.chunk[k] == s.count[k];
    }
    // The chunk whose first element is at `offset` (per dimension); false
    // when it lies outside the slice.
    template <class Offset>
    bool set(const Offset& offset) {
        whole_ = true;
        dst_ = 0;
        for (std::size_t k = 0; k < p_.n; ++k) {
            const std::size_t o = static_cast<std::size_t>(offset[k]);
            lo_[k] = std::max<std::size_t>(o, s_.start[k]);
            const std::size_t hi = std::min<std::size_t>(o + p_.chunk[k], s_.start[k] + s_.count[k]);
            if (hi <= lo_[k]) return false;
            box_[k] = hi - lo_[k];
            srcOrigin_[k] = lo_[k] - o;
            dstOrigin_[k] = lo_[k] - s_.start[k];
            dst_ += dstOrigin_[k] * outStrides_[k];
            whole_ = whole_ && box_[k] == p_.chunk[k];
        }
        return true;
    }
    // Whether the chunk is one run of the slice's buffer, from dst().
    bool isRun() const { return whole_ && chunkIsRun_; }
    std::size_t dst() const { return dst_; }
    std::size_t perChunk() const { return static_cast<std::size_t>(p_.chunkBytes) / p_.esize; }
    // Places the chunk from its stored bytes.
    void place(const unsigned char* bytes) {
        if (isRun()) {
            p_.widen(bytes, perChunk(), swap_, s_.out + dst_);
            if (s_.rules) s_.rules->apply(s_.out + dst_, perChunk());
        } else {
            scatter_(bytes, p_.esize, p_.chunk, srcOrigin_, p_.widen, swap_, s_.out, outStrides_, dstOrigin_, box_,
                     s_.rules);
        }
    }
    // Places a chunk the file holds no values for: the library's own read
    // gives its fill.
    void fill() {
        std::size_t cells = 1;
        for (std::size_t k = 0; k < p_.n; ++k) cells *= box_[k];
        filled_.resize(cells);
        if (nc_get_vara_double(s_.nc, s_.var, lo_.data(), box_.data(), filled_.data()) != NC_NOERR)
            Refuse(s_, "a chunk the file holds no values for cannot be filled");
        scatter_(reinterpret_cast<const unsigned char*>(filled_.data()), sizeof(double), box_, zero_, Widen<double>,
                 false, s_.out, outStrides_, dstOrigin_, box_, s_.rules);
    }

private:
    const NetCdfSlice& s_;
    const ChunkPlan& p_;
    bool swap_;
    bool chunkIsRun_ = true, whole_ = true;
    std::size_t dst_ = 0;
    std::vector<std::size_t> lo_, box_, srcOrigin_, dstOrigin_, zero_, outStrides_;
    std::vector<double> filled_;
    Scatter scatter_;
};

// The chunks' indexes along each dimension the slice meets, first and last.
struct ChunkGrid {
    std::vector<std::size_t> first, last;
    ChunkGrid(const NetCdfSlice& s, const ChunkPlan& p) : first(p.n), last(p.n) {
        for (std::size_t k = 0; k < p.n; ++k) {
            first[k] = s.start[k] / p.chunk[k];
            last[k] = (s.start[k] + s.count[k] - 1) / p.chunk[k];
        }
    }
    // Steps `index` on in the variable's order; false past the last.
    bool next(std::vector<std::size_t>& index) const {
        for (std::size_t k = index.size(); k-- > 0;) {
            if (++index[k] <= last[k]) return true;
            index[k] = first[k];
        }
        return false;
    }
};

// Reads `n` bytes from `at` into `out`; refuses when the file ends first.
void ReadFully(const NetCdfSlice& s, int fd, unsigned char* out, std::size_t n, std::uint64_t at) {
    for (std::size_t got = 0; got < n;) {
        const ssize_t r = ::pread(fd, out + got, n - got, static_cast<off_t>(at + got));
        if (r <= 0) Refuse(s, "the file ended before its size: it changed while being read");
        got += static_cast<std::size_t>(r);
    }
}

// File reads of chunks stored one after the other are joined up to this
// many bytes: few system calls, and values still in the cache when the
// rules are applied to them.
constexpr std::size_t kJoinedReadBytes = std::size_t{1} << 20;

bool ReadFromIndex(const NetCdfSlice& s, const ChunkPlan& p, int fd, std::int64_t fileSize) {
    const std::size_t n = p.n;
    // The dataset's header, sizes of addresses and checks through the
    // library, on the file this descriptor has open (not whatever its name
    // names by now).
    const QuietErrors quiet;
    Hdf5Addressing addressing;
    std::uint64_t header = 0;
    bool swap = false;
    {
        const std::string self = "/proc/self/fd/" + std::to_string(fd);
        const H5Id file(H5Fopen(self.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT), H5Fclose);
        if (!file.ok()) return false;
        const H5Id data(OpenVariable(file.get(), s.varName), H5Dclose);
        if (!data.ok()) return false;
        const std::optional<bool> sw = CheckDataset(data.get(), s, p);
        if (!sw) return false;
        swap = *sw;
        H5O_info_t info{};
        if (H5Oget_info2(data.get(), &info, H5O_INFO_BASIC) < 0) return false;
        header = info.addr;
        const H5Id creation(H5Fget_create_plist(file.get()), H5Pclose);
        std::size_t offsetSize = 0, lengthSize = 0;
        hsize_t userBlock = 0;
        if (!creation.ok() || H5Pget_sizes(creation.get(), &offsetSize, &lengthSize) < 0 ||
            H5Pget_userblock(creation.get(), &userBlock) < 0)
            return false;
        addressing = {offsetSize, lengthSize, userBlock};
    }
    // At most as many entries as the variable has chunks.
    double chunksOfVariable = 1;
    for (std::size_t k = 0; k < n; ++k)
        chunksOfVariable *= static_cast<double>((s.dimLengths[k] + p.chunk[k] - 1) / p.chunk[k]);
    if (chunksOfVariable > static_cast<double>(fileSize)) return false;
    const auto size = static_cast<std::uint64_t>(fileSize);
    const FileBytes read = [fd, size](std::uint64_t at, std::size_t count, unsigned char* out) {
        if (at > size || count > size - at) return false;
        for (std::size_t got = 0; got < count;) {
            const ssize_t r = ::pread(fd, out + got, count - got, static_cast<off_t>(at + got));
            if (r <= 0) return false;
            got += static_cast<std::size_t>(r);
        }
        return true;
    };
    const std::optional<StoredChunks> index =
        ReadChunkIndex(read, size, addressing, header, static_cast<std::size_t>(chunksOfVariable), s.start[0],
                       s.start[0] + s.count[0]);
    if (!index || index->rank() != n || index->chunkDims[n] != p.esize) return false;
    for (std::size_t k = 0; k < n; ++k)
        if (index->chunkDims[k] != p.chunk[k]) return false;

    // Each entry checked before any is read: every chunk of an unfiltered
    // variable takes the same bytes, at its place in the variable; those the
    // slice meets lie within the file, kept by where they lie in the slice's
    // grid of chunks. Entries beyond the variable's extent (left when it
    // shrank) hold nothing of it.
    struct Met {
        std::uint64_t slot, address;
        std::size_t entry;
    };
    const ChunkGrid grid(s, p);
    std::vector<std::uint64_t> gridStrides(n, 1);
    for (std::size_t k = n; k-- > 1;) gridStrides[k - 1] = gridStrides[k] * (grid.last[k] - grid.first[k] + 1);
    std::vector<Met> met;
    for (std::size_t e = 0; e < index->size(); ++e) {
        const std::uint64_t* offset = index->offsets.data() + e * n;
        bool inside = true, meets = true;
        std::uint64_t slot = 0;
        for (std::size_t k = 0; k < n; ++k) {
            if (offset[k] % p.chunk[k] != 0) Refuse(s, "an entry of its chunk index is out of place: the file is damaged");
            const std::uint64_t c = offset[k] / p.chunk[k];
            inside = inside && offset[k] < s.dimLengths[k];
            meets = meets && c >= grid.first[k] && c <= grid.last[k];
            if (meets) slot += (c - grid.first[k]) * gridStrides[k];
        }
        if (!inside) continue;
        if (index->sizes[e] != p.chunkBytes)
            Refuse(s, "a chunk takes " + std::to_string(index->sizes[e]) + " bytes where one of its shape takes " +
                          std::to_string(p.chunkBytes) + ": the file is damaged");
        if (!meets) continue;
        if (index->filters[e] != 0) Refuse(s, "a chunk was stored through a filter the variable does not name");
        if (index->addresses[e] > size || p.chunkBytes > size - index->addresses[e])
            Refuse(s, "a chunk lies outside the file or is damaged");
        met.push_back({slot, index->addresses[e], e});
    }
    std::sort(met.begin(), met.end(), [](const Met& a, const Met& b) { return a.slot < b.slot; });
    for (std::size_t i = 1; i < met.size(); ++i)
        if (met[i].slot == met[i - 1].slot) Refuse(s, "its chunk index names a chunk twice: the file is damaged");

    // Chunks never written, in the slice's order: the library's fill.
    ChunkPlacing placing(s, p, swap);
    std::vector<std::size_t> cell(n), offset(n);
    std::vector<std::size_t> at = grid.first;
    std::size_t next = 0;
    for (std::uint64_t slot = 0;; ++slot) {
        if (next < met.size() && met[next].slot == slot) {
            ++next;
        } else {
            for (std::size_t k = 0; k < n; ++k) offset[k] = at[k] * p.chunk[k];
            if (placing.set(offset)) placing.fill();
        }
        if (!grid.next(at)) break;
    }

    // The rest in the file's order, reads joined over chunks stored one
    // after the other. A run of chunks that is also one run of the slice's
    // buffer is read straight into it, at the end of the doubles it becomes
    // when its type is narrower, and widened there.
    std::sort(met.begin(), met.end(), [](const Met& a, const Met& b) { return a.address < b.address; });
    const std::size_t chunkBytes = static_cast<std::size_t>(p.chunkBytes);
    const std::size_t perChunk = placing.perChunk();
    std::vector<unsigned char> staging;
    const auto offsetOf = [&](std::size_t i) { return index->offsets.data() + met[i].entry * n; };
    for (std::size_t i = 0; i < met.size();) {
        placing.set(offsetOf(i));
        const bool straight = placing.isRun();
        const std::size_t dst = placing.dst();
        std::size_t j = i + 1, bytes = chunkBytes;
        while (j < met.size() && met[j].address == met[j - 1].address + chunkBytes &&
               bytes + chunkBytes <= kJoinedReadBytes) {
            placing.set(offsetOf(j));
            if (placing.isRun() != straight || (straight && placing.dst() != dst + (j - i) * perChunk)) break;
            ++j;
            bytes += chunkBytes;
        }
        if (straight) {
            const std::size_t values = (j - i) * perChunk;
            double* out = s.out + dst;
            unsigned char* tail = reinterpret_cast<unsigned char*>(out) + values * sizeof(double) - bytes;
            ReadFully(s, fd, tail, bytes, met[i].address);
            if (s.type != NC_DOUBLE || swap) p.widen(tail, values, swap, out);
            if (s.rules) s.rules->apply(out, values);
        } else {
            staging.resize(bytes);
            ReadFully(s, fd, staging.data(), bytes, met[i].address);
            for (std::size_t c = i; c < j; ++c) {
                placing.set(offsetOf(c));
                placing.place(staging.data() + (c - i) * chunkBytes);
            }
        }
        i = j;
    }
    return true;
}

bool ReadFromImage(const NetCdfSlice& s, const ChunkPlan& p, int fd, std::int64_t fileSize) {
    const std::size_t n = p.n;
    // The file is read whole: only when it holds little besides the slice.
    double sliceBytes = static_cast<double>(p.esize);
    for (std::size_t k = 0; k < n; ++k) sliceBytes *= static_cast<double>(s.count[k]);
    if (static_cast<double>(fileSize) > 2 * sliceBytes + 64.0 * (1 << 20)) return false;

    // Not zeroed first: the read fills every byte.
    const std::unique_ptr<unsigned char[]> image(new unsigned char[static_cast<std::size_t>(fileSize)]);
    unsigned char* bytes = image.get();
    AskHugePages(bytes, static_cast<std::size_t>(fileSize));
    ReadFully(s, fd, bytes, static_cast<std::size_t>(fileSize), 0);

    const QuietErrors quiet;
    const H5Id file(H5LTopen_file_image(bytes, static_cast<std::size_t>(fileSize),
                                        H5LT_FILE_IMAGE_DONT_COPY | H5LT_FILE_IMAGE_DONT_RELEASE),
                    H5Fclose);
    if (!file.ok()) return false;
    const H5Id data(OpenVariable(file.get(), s.varName), H5Dclose);
    if (!data.ok()) return false;
    const std::optional<bool> swap = CheckDataset(data.get(), s, p);
    if (!swap) return false;

    // The sizes the chunk index gives: a single read of a chunk copies as
    // many bytes as its entry says, which the library does not check
    // against the chunk's shape. Every chunk of an unfiltered variable takes
    // the same bytes, so the sum over the chunks written is checked first;
    // each read then goes to a buffer as long as the file, the most any
    // read from it can copy, so that no entry, however damaged, writes
    // past it.
    const H5Id space(H5Dget_space(data.get()), H5Sclose);
    hsize_t written = 0;
    if (!space.ok() || H5Dget_num_chunks(data.get(), space.get(), &written) < 0) return false;
    const hsize_t taken = H5Dget_storage_size(data.get());
    if (taken != written * p.chunkBytes)
        Refuse(s, "its chunks take " + std::to_string(taken) + " bytes where " + std::to_string(written) +
                      " chunks of its shape take " + std::to_string(written * p.chunkBytes) + ": the file is damaged");
    const std::unique_ptr<unsigned char[]> staging(new unsigned char[static_cast<std::size_t>(fileSize)]);

    // Chunk by chunk over those the slice meets, in the variable's order.
    ChunkPlacing placing(s, p, *swap);
    const ChunkGrid grid(s, p);
    std::vector<std::size_t> index = grid.first;
    std::vector<hsize_t> offset(n);
    do {
        for (std::size_t k = 0; k < n; ++k) offset[k] = index[k] * p.chunk[k];
        placing.set(offset);
        // A chunk the index has no entry for fails to read, as a damaged
        // one does; only the damaged one has a size.
        std::uint32_t filters = 0;
        hsize_t stored = 0;
        if (H5Dread_chunk(data.get(), H5P_DEFAULT, offset.data(), &filters, staging.get()) >= 0) {
            if (filters != 0) Refuse(s, "a chunk was stored through a filter the variable does not name");
            placing.place(staging.get());
        } else if (H5Dget_chunk_storage_size(data.get(), offset.data(), &stored) < 0 || stored == 0) {
            placing.fill();
        } else {
            Refuse(s, "a chunk lies outside the file or is damaged");
        }
    } while (grid.next(index));
    return true;
}

}  // namespace

bool ReadChunksDirect(const NetCdfSlice& s, int fd, std::int64_t fileSize, ChunkSource from) {
    const std::optional<ChunkPlan> plan = PlanChunks(s, fileSize);
    if (!plan) return false;
    if (from != ChunkSource::Image && ReadFromIndex(s, *plan, fd, fileSize)) return true;
    return from != ChunkSource::Index && ReadFromImage(s, *plan, fd, fileSize);
}

}  // namespace pelorin
