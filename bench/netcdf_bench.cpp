// Times opening a 200 x 100,000 data set from NetCDF through the source list
// (float32 and float64 values, contiguous and chunked one row per chunk)
// against opening the same data from the program's own text layout (scan and
// cell reader), and prints the peak memory. Figures only, no assertions.
//
//   netcdf_bench [FILE]
//
// Without an argument it writes a file of 200 columns x 100,000 rows with
// make-dataset (PELORIN_MAKE_DATASET overrides its path) into a temporary
// folder; the NetCDF files are written beside it with the C library.

#include "bench/BenchSupport.h"
#include "core/Constants.h"
#include "sources/DataSource.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <netcdf.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace pelorin;

using bench::BestMs;
using bench::PeakMb;

namespace {

void Ok(int status) {
    if (status != NC_NOERR) {
        std::fprintf(stderr, "netcdf: %s\n", nc_strerror(status));
        std::exit(1);
    }
}

// The data set as a NetCDF-4 file: time (years BP) by depth (mm, with
// bounds), the values as `type`, each row its own chunk when `chunked`.
void WriteNetCdf4(const std::string& path, const ExploreDataSet& set, nc_type type, bool chunked) {
    const std::size_t rows = static_cast<std::size_t>(set.rows()), cols = static_cast<std::size_t>(set.cols());
    int nc, t, d, nv, tv, dv, bv, v;
    Ok(nc_create(path.c_str(), NC_NETCDF4 | NC_CLOBBER, &nc));
    Ok(nc_def_dim(nc, "time", rows, &t));
    Ok(nc_def_dim(nc, "depth", cols, &d));
    Ok(nc_def_dim(nc, "nv", 2, &nv));
    Ok(nc_def_var(nc, "time", NC_DOUBLE, 1, &t, &tv));
    Ok(nc_def_var(nc, "depth", NC_DOUBLE, 1, &d, &dv));
    const int bdims[] = {d, nv}, vdims[] = {t, d};
    Ok(nc_def_var(nc, "depth_bnds", NC_DOUBLE, 2, bdims, &bv));
    Ok(nc_def_var(nc, "value", type, 2, vdims, &v));
    if (chunked) {
        const std::size_t chunk[] = {1, cols};
        Ok(nc_def_var_chunking(nc, v, NC_CHUNKED, chunk));
    } else {
        Ok(nc_def_var_chunking(nc, v, NC_CONTIGUOUS, nullptr));
    }
    auto text = [&](int var, const char* name, const char* value) {
        Ok(nc_put_att_text(nc, var, name, std::strlen(value), value));
    };
    text(tv, "units", "years BP");
    text(tv, "axis", "T");
    text(dv, "units", "mm");
    text(dv, "axis", "Z");
    text(dv, "positive", "down");
    text(dv, "bounds", "depth_bnds");
    const double fill = -999;
    Ok(nc_put_att_double(nc, v, "_FillValue", type, 1, &fill));
    Ok(nc_enddef(nc));
    std::vector<double> depths, bounds;
    for (const DepthSpan& c : set.columns()) {
        depths.push_back((c.top + c.bottom) / 2);
        bounds.insert(bounds.end(), {c.top, c.bottom});
    }
    Ok(nc_put_var_double(nc, tv, set.years().data()));
    Ok(nc_put_var_double(nc, dv, depths.data()));
    Ok(nc_put_var_double(nc, bv, bounds.data()));
    std::vector<double> values(set.values().begin(), set.values().end());
    for (double& x : values)
        if (x == Missing) x = fill;
    Ok(nc_put_var_double(nc, v, values.data()));
    Ok(nc_close(nc));
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    std::string text;
    if (argc == 2) {
        text = argv[1];
    } else {
        text = dir.filePath("max.asg").toStdString();
        std::printf("writing a 200 x 100,000 file with %s ...\n", qPrintable(bench::MakeDatasetTool()));
        std::fflush(stdout);
        if (!bench::MakeDataset(QString::fromStdString(text), 1)) {
            std::fprintf(stderr, "make-dataset failed\n");
            return 1;
        }
    }
    const auto settings = std::make_unique<ProgramState>();
    std::shared_ptr<const ExploreDataSet> set;
    const double own = BestMs(3, [&] { set = OpenSources({text}, {}, *settings).sources().front().data; });
    std::printf("data set: %lld rows x %lld columns\n", static_cast<long long>(set->rows()),
                static_cast<long long>(set->cols()));
    std::printf("own text layout, scan + cell reader:   %8.1f ms\n", own);

    const struct {
        const char* name;
        nc_type type;
        bool chunked;
    } cases[] = {{"float64, contiguous", NC_DOUBLE, false},
                 {"float64, one row per chunk", NC_DOUBLE, true},
                 {"float32, contiguous", NC_FLOAT, false},
                 {"float32, one row per chunk", NC_FLOAT, true}};
    for (const auto& c : cases) {
        const std::string path = dir.filePath(QStringLiteral("%1.nc").arg(&c - cases)).toStdString();
        WriteNetCdf4(path, *set, c.type, c.chunked);
        std::shared_ptr<const ExploreDataSet> read;
        const double ms = BestMs(3, [&] { read = OpenSources({path}, {}, *settings).sources().front().data; });
        if (read->values().size() != set->values().size()) {
            std::fprintf(stderr, "%s: read %zu values of %zu\n", c.name, read->values().size(), set->values().size());
            return 1;
        }
        std::printf("NetCDF-4 %-28s %8.1f ms  (%.2f x the text)\n", c.name, ms, ms / own);
    }
    std::printf("peak memory:                          %8ld MB\n", PeakMb());
    return 0;
}
