// Times the Explore data model on two data files against their scan: opening
// both (the data sets, read in the scan's own pass), a profile, a series over every row,
// the difference map and a screen image per zoom step; prints the peak
// memory. Figures only, no assertions.
//
//   explore_bench [FILE1 FILE2]
//
// Without arguments it writes two files of 200 columns x 100,000 rows with
// make-dataset (PELORIN_MAKE_DATASET overrides its path) into a temporary
// folder.

#include "bench/BenchSupport.h"
#include "core/DataFile.h"
#include "explore/ColorMap.h"
#include "explore/ExploreModel.h"
#include "explore/ExploreQueries.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace pelorin;

using bench::BestMs;
using bench::PeakMb;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    std::string file1, file2;
    if (!bench::TwoDataFiles(argc, argv, dir, file1, file2)) return 1;

    auto state = std::make_unique<ProgramState>();
    state->DataFileName1 = file1;
    state->DataFileName2 = file2;
    state->NGraphs = 2;
    const double scan = BestMs(3, [&] { ScanDataFiles(*state, true, true); });
    std::printf("scan of both files:            %8.1f ms\n", scan);

    ExploreData data;
    const double open = BestMs(1, [&] { data = LoadExploreData(*state); });
    std::printf("open both (one pass):          %8.1f ms  (%.2f x the scan)\n", open, open / scan);
    std::printf("peak memory after the open:    %8ld MB\n", PeakMb());

    const ViewWindow whole = WholeWindow(data.set1);
    const double year = data.set1.yearOf(data.set1.rows() / 2);
    const double depth = data.set1.depthOf(data.set1.cols() / 2).top;
    const double profile = BestMs(5, [&] { (void)ProfileAt(data, year, whole); });
    std::printf("profile at a year:             %8.3f ms\n", profile);
    const double seriesFirst = BestMs(1, [&] { (void)SeriesAt(data, depth, whole); });
    const double series = BestMs(5, [&] { (void)SeriesAt(data, depth + 1, whole); });
    std::printf("series over %lld rows:        %8.2f ms first, %.2f ms after\n",
                static_cast<long long>(data.set1.rows()), seriesFirst, series);
    const double stats = BestMs(3, [&] { (void)WindowStatistics(data.set1, whole); });
    std::printf("window statistics (all rows):  %8.1f ms\n", stats);

    std::optional<ValueRange> extent;
    std::vector<Argb> image(1000u * 550u);
    const double diff = BestMs(1, [&] {
        extent = DifferenceExtent(data);
        const ColorMap map = ColorMap::Continuous(ColorMapKind::Diverging, SymmetricRange(extent.value_or(ValueRange{})));
        FillDifferenceImage(data, map, whole, 1000, 550, image);
    });
    std::printf("difference map (range + image):%8.1f ms  (%.2f x the open)\n", diff, diff / open);

    const ColorMap viridis = ColorMap::Continuous(ColorMapKind::Viridis, RangeOf(data.set1.minValue(), data.set1.maxValue()));
    const double full = BestMs(5, [&] { FillImage(data.set1, viridis, whole, 1000, 550, image); });
    ViewWindow zoom = whole;
    zoom.older = year + 500;
    zoom.younger = year - 500;
    zoom.top = 1000;
    zoom.bottom = 3000;
    const double zoomed = BestMs(5, [&] { FillImage(data.set1, viridis, zoom, 1000, 550, image); });
    std::printf("1000 x 550 image: whole %.1f ms, zoomed %.1f ms\n", full, zoomed);
    std::printf("peak memory:                   %8ld MB\n", PeakMb());
    return 0;
}
