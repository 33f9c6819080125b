#include "sources/NetCdfChunks.h"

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
    std::vector<std::size_t> srcStrides, dstStrides, at;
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

bool ReadChunksDirect(const NetCdfSlice& s, int fd, std::int64_t fileSize) {
    const std::size_t n = s.count.size();
    const WidenFn widen = WidenFor(s.type);
    const std::size_t esize = SizeOf(s.type);
    if (n == 0 || !widen || fileSize <= 0) return false;
    int format = 0;
    if (nc_inq_format(s.nc, &format) != NC_NOERR || (format != NC_FORMAT_NETCDF4 && format != NC_FORMAT_NETCDF4_CLASSIC))
        return false;
    int storage = NC_CONTIGUOUS;
    std::vector<std::size_t> chunk(n, 0);
    if (nc_inq_var_chunking(s.nc, s.var, &storage, chunk.data()) != NC_NOERR || storage != NC_CHUNKED) return false;
    // The file is read whole: only when it holds little besides the slice.
    double sliceBytes = static_cast<double>(esize), chunkBytes = static_cast<double>(esize);
    for (std::size_t k = 0; k < n; ++k) {
        sliceBytes *= static_cast<double>(s.count[k]);
        chunkBytes *= static_cast<double>(chunk[k]);
    }
    if (static_cast<double>(fileSize) > 2 * sliceBytes + 64.0 * (1 << 20)) return false;
    if (chunkBytes > static_cast<double>(fileSize) || chunkBytes < 1) return false;

    // Not zeroed first: the read fills every byte.
    const std::unique_ptr<unsigned char[]> image(new unsigned char[static_cast<std::size_t>(fileSize)]);
    unsigned char* bytes = image.get();
    AskHugePages(bytes, static_cast<std::size_t>(fileSize));
    for (std::size_t got = 0; got < static_cast<std::size_t>(fileSize);) {
        const ssize_t r = ::pread(fd, bytes + got, static_cast<std::size_t>(fileSize) - got, static_cast<off_t>(got));
        if (r <= 0) Refuse(s, "the file ended before its size: it changed while being read");
        got += static_cast<std::size_t>(r);
    }

    const QuietErrors quiet;
    const H5Id file(H5LTopen_file_image(bytes, static_cast<std::size_t>(fileSize),
                                        H5LT_FILE_IMAGE_DONT_COPY | H5LT_FILE_IMAGE_DONT_RELEASE),
                    H5Fclose);
    if (!file.ok()) return false;
    // A variable named as a dimension it is not the coordinate of is stored
    // under another name (the dimension's own dataset has its name).
    hid_t dataId = H5Dopen2(file.get(), ("_nc4_non_coord_" + s.varName).c_str(), H5P_DEFAULT);
    if (dataId < 0) dataId = H5Dopen2(file.get(), s.varName.c_str(), H5P_DEFAULT);
    const H5Id data(dataId, H5Dclose);
    if (!data.ok()) return false;
    const H5Id plan(H5Dget_create_plist(data.get()), H5Pclose), type(H5Dget_type(data.get()), H5Tclose),
        space(H5Dget_space(data.get()), H5Sclose);
    if (!plan.ok() || !type.ok() || !space.ok()) return false;
    // The dataset must be the variable as the library sees it: chunked as
    // it says, without filters, of the same extent and type.
    if (H5Pget_layout(plan.get()) != H5D_CHUNKED || H5Pget_nfilters(plan.get()) != 0) return false;
    std::vector<hsize_t> h5chunk(n), extent(n);
    if (H5Pget_chunk(plan.get(), static_cast<int>(n), h5chunk.data()) != static_cast<int>(n)) return false;
    if (H5Sget_simple_extent_ndims(space.get()) != static_cast<int>(n) ||
        H5Sget_simple_extent_dims(space.get(), extent.data(), nullptr) != static_cast<int>(n))
        return false;
    for (std::size_t k = 0; k < n; ++k)
        if (h5chunk[k] != chunk[k] || extent[k] != s.dimLengths[k] || s.start[k] + s.count[k] > s.dimLengths[k])
            return false;
    const std::optional<bool> swap = SwapOf(type.get(), s.type);
    if (!swap) return false;

    // The sizes the chunk index gives: a single read of a chunk copies as
    // many bytes as its entry says, which the library does not check
    // against the chunk's shape. Every chunk of an unfiltered variable takes
    // the same bytes, so the sum over the chunks written is checked first;
    // each read then goes to a buffer as long as the file, the most any
    // read from it can copy, so that no entry, however damaged, writes
    // past it.
    hsize_t written = 0;
    if (H5Dget_num_chunks(data.get(), space.get(), &written) < 0) return false;
    const hsize_t taken = H5Dget_storage_size(data.get());
    if (taken != written * static_cast<hsize_t>(chunkBytes))
        Refuse(s, "its chunks take " + std::to_string(taken) + " bytes where " + std::to_string(written) +
                      " chunks of its shape take " + std::to_string(written * static_cast<hsize_t>(chunkBytes)) +
                      ": the file is damaged");
    const std::unique_ptr<unsigned char[]> staging(new unsigned char[static_cast<std::size_t>(fileSize)]);

    // Chunk by chunk over those the slice meets, in the variable's order.
    const std::size_t perChunk = static_cast<std::size_t>(chunkBytes) / esize;
    std::vector<std::size_t> first(n), lastChunk(n), index(n), lo(n), box(n), srcOrigin(n), dstOrigin(n), zero(n, 0);
    std::vector<std::size_t> outStrides;
    StridesOf(s.count, outStrides);
    std::vector<hsize_t> offset(n);
    std::vector<double> filled;
    Scatter scatter;
    // A chunk lies in one run of the buffer when all its dimensions after
    // its first one of more than one step span the slice whole.
    std::size_t firstLong = n;
    for (std::size_t k = 0; k < n; ++k)
        if (chunk[k] > 1) {
            firstLong = k;
            break;
        }
    bool chunkIsRun = true;
    for (std::size_t k = firstLong + 1; k < n; ++k) chunkIsRun = chunkIsRun && chunk[k] == s.count[k];
    for (std::size_t k = 0; k < n; ++k) {
        first[k] = s.start[k] / chunk[k];
        lastChunk[k] = (s.start[k] + s.count[k] - 1) / chunk[k];
    }
    index = first;
    for (;;) {
        bool whole = true;
        std::size_t dst = 0;
        for (std::size_t k = 0; k < n; ++k) {
            offset[k] = index[k] * chunk[k];
            lo[k] = std::max<std::size_t>(offset[k], s.start[k]);
            const std::size_t hi = std::min<std::size_t>(offset[k] + chunk[k], s.start[k] + s.count[k]);
            box[k] = hi - lo[k];
            srcOrigin[k] = lo[k] - offset[k];
            dstOrigin[k] = lo[k] - s.start[k];
            dst += dstOrigin[k] * outStrides[k];
            whole = whole && box[k] == chunk[k];
        }
        // A chunk the index has no entry for fails to read, as a damaged
        // one does; only the damaged one has a size.
        std::uint32_t filters = 0;
        hsize_t stored = 0;
        if (H5Dread_chunk(data.get(), H5P_DEFAULT, offset.data(), &filters, staging.get()) >= 0) {
            if (filters != 0) Refuse(s, "a chunk was stored through a filter the variable does not name");
            if (whole && chunkIsRun) {
                widen(staging.get(), perChunk, *swap, s.out + dst);
                if (s.rules) s.rules->apply(s.out + dst, perChunk);
            } else {
                scatter(staging.get(), esize, chunk, srcOrigin, widen, *swap, s.out, outStrides, dstOrigin, box,
                        s.rules);
            }
        } else if (H5Dget_chunk_storage_size(data.get(), offset.data(), &stored) < 0 || stored == 0) {
            // Never written: the library's own read gives its fill.
            std::size_t cells = 1;
            for (std::size_t k = 0; k < n; ++k) cells *= box[k];
            filled.resize(cells);
            if (nc_get_vara_double(s.nc, s.var, lo.data(), box.data(), filled.data()) != NC_NOERR)
                Refuse(s, "a chunk the file holds no values for cannot be filled");
            scatter(reinterpret_cast<const unsigned char*>(filled.data()), sizeof(double), box, zero, Widen<double>,
                    false, s.out, outStrides, dstOrigin, box, s.rules);
        } else {
            Refuse(s, "a chunk lies outside the file or is damaged");
        }
        std::size_t k = n;
        while (k-- > 0) {
            if (++index[k] <= lastChunk[k]) break;
            index[k] = first[k];
        }
        if (k == static_cast<std::size_t>(-1)) break;
    }
    return true;
}

}  // namespace pelorin
