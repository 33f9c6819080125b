// Any bytes of a classic, 64-bit offset or 64-bit data NetCDF file (the
// seeds: fuzz_netcdf_seeds) through the reader: the header checked against
// the file's size, then read by the C library. Only PelorinError may end a
// reading, no header may make the reader hold more than the file, and what
// is read must hold together. NetCDF-4 files are left out: their HDF5
// reader is a library of its own.

#include "fuzz/FuzzSupport.h"

#include "core/PelorinError.h"
#include "sources/NetCdfSource.h"

#include <cstdlib>
#include <cstring>

using namespace pelorin;

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4 || std::memcmp(data, "CDF", 3) != 0) return 0;
    const std::string path = fuzz::Scratch().file("data.nc");
    fuzz::WriteBytes(path, fuzz::Bytes(data, size));
    try {
        if (DetectSourceFormat(path) != SourceFormat::NetCdf && (data[3] == 1 || data[3] == 2 || data[3] == 5))
            std::abort();
    } catch (const PelorinError&) {
    }
    try {
        const DataSource s = ReadNetCdfSource(path, {});
        const ExploreDataSet& set = *s.data;
        if (set.rows() < 1 || set.cols() < 1) std::abort();
        if (set.values().size() != static_cast<std::size_t>(set.rows() * set.cols())) std::abort();
        if (set.years().size() != static_cast<std::size_t>(set.rows())) std::abort();
        if (set.columns().size() != static_cast<std::size_t>(set.cols())) std::abort();
    } catch (const PelorinError&) {
    }
    try {
        (void)NetCdfGlobalText(path, "Conventions");
    } catch (const PelorinError&) {
    }
    return 0;
}
