// Times the analyses on two data files against one scan of them: the
// crossing depths of a value through every row, the anomaly of both data
// sets against a reference period, a running mean of a series over every
// row, and the isolines of a screen-sized window. Figures only, no
// assertions.
//
//   analyses_bench [FILE1 FILE2]
//
// Without arguments it writes two files of 200 columns x 100,000 rows with
// make-dataset (PELORIN_MAKE_DATASET overrides its path) into a temporary
// folder.

#include "bench/BenchSupport.h"
#include "core/DataFile.h"
#include "explore/Analyses.h"
#include "explore/ExploreModel.h"
#include "explore/ExploreQueries.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

using namespace pelorin;

using bench::BestMs;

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
    std::printf("scan of both files:              %8.1f ms\n", scan);
    const ExploreData data = LoadExploreData(*state);
    const ViewWindow whole = WholeWindow(data.set1);

    // A value inside the data's range, so most profiles cross it.
    const double v = (data.set1.minValue().value_or(0) + data.set1.maxValue().value_or(0)) / 2;
    std::size_t crossed = 0;
    const double crossing = BestMs(3, [&] {
        const auto lines = CrossingDepths(data, v, whole);
        crossed = static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(), [](const CrossingLine& l) {
            return l.set1.first != Missing;
        }));
    });
    std::printf("crossing depths, both sets:      %8.1f ms  (%.2f x the scan; %zu rows of set 1 cross)\n", crossing,
                crossing / scan, crossed);

    const double older = data.set1.yearOf(0), younger = data.set1.yearOf(data.set1.rows() / 10);
    // As the command does it: the loaded data turned over in place (the copy
    // each run starts from is not timed).
    double anomaly = 1e300;
    for (int run = 0; run < 3; ++run) {
        ExploreData copy = data;
        anomaly = std::min(anomaly, BestMs(1, [&] { (void)AnomalyOf(std::move(copy), older, younger); }));
    }
    std::printf("anomaly of both sets:            %8.1f ms  (%.2f x the scan)\n", anomaly, anomaly / scan);

    const double depth = data.set1.depthOf(data.set1.cols() / 2).top;
    const double smooth = BestMs(3, [&] { (void)SmoothedSeries(data, depth, whole, 1000); });
    const double plain = BestMs(3, [&] { (void)SeriesAt(data, depth, whole); });
    std::printf("series, running mean of 1000 y:  %8.2f ms  (the plain series %.2f ms)\n", smooth, plain);

    ViewWindow screen = whole;
    screen.younger = screen.older - 1000;
    std::size_t paths = 0;
    const double iso = BestMs(3, [&] { paths = Isolines(data.set1, v, screen).size(); });
    std::printf("isolines of 1000 rows x %lld cols:  %8.2f ms  (%zu lines)\n", static_cast<long long>(data.set1.cols()),
                iso, paths);
    return 0;
}
