// Times "Show Kiv graphs" on two data files against the time it takes just
// to parse their numbers, the floor for any pass that streams the files.
//
//   graph_bench [FILE1 FILE2]
//
// Without arguments it writes two files of 200 columns x 100,000 rows with
// make-dataset (PELORIN_MAKE_DATASET overrides its path) into a temporary
// folder.

#include "core/DataFile.h"
#include "app/workflow/ShowGraphs.h"
#include "core/PelorinError.h"
#include "core/TextReader.h"

#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

using namespace pelorin;

namespace {

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Keeps the minimum rather than the mean, since other load on the machine can only lengthen a run.
// With `runs` at 0 the 1e300 start value comes back unchanged.
template <typename F>
double BestOf(int runs, F&& f) {
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        f();
        best = std::min(best, Seconds(std::chrono::steady_clock::now() - t0));
    }
    return best;
}

// The header is read first because its column count sets how many numbers `row` takes from each
// line. The sum is returned so that the caller can use it and the reading is not dropped as dead
// work.
double ParseAll(const std::string& path) {
    TextReader reader(path);
    const DataHeader h = ReadDataHeader(reader);
    double sum = 0;
    auto row = [&] {
        for (int c = 0; c < h.noCols; ++c) sum += reader.readReal();
        // Moves past whatever follows the last column, so the next row starts on its own line.
        reader.skipLine();
    };
    if (h.headed) {
        for (int r = 0; r < h.noRows; ++r) row();
    } else {
        // The end of the file is tested only after a row, so one row is read before the first
        // test.
        do row(); while (!reader.atEof());
    }
    return sum;
}

bool MakeDataset(const QString& tool, const QString& out, int seed) {
    QProcess p;
    // The tool's own error messages reach the terminal, while its standard output stays captured.
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(tool, {"--cols", "200", "--rows", "100000", "--missing", "0.02", "--seed", QString::number(seed), out});
    // The -1 waits without a time limit. A tool that cannot be started gives false here, and the
    // exit code counts only after a normal exit.
    return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Must precede the QGuiApplication, which picks its platform plugin while it is constructed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    // Deletes the folder and the files in it when main returns, so it has to outlive the timings.
    QTemporaryDir dir;
    std::string file1, file2;
    if (argc == 3) {
        file1 = argv[1];
        file2 = argv[2];
    } else if (argc == 1) {
        const QString tool = qEnvironmentVariableIsEmpty("PELORIN_MAKE_DATASET")
                                 ? QStringLiteral(PELORIN_MAKE_DATASET)
                                 : qEnvironmentVariable("PELORIN_MAKE_DATASET");
        std::printf("writing two 200 x 100,000 files with %s ...\n", qPrintable(tool));
        std::fflush(stdout);
        file1 = dir.filePath("one.asg").toStdString();
        file2 = dir.filePath("two.asg").toStdString();
        // Different seeds for the two files; a failure on the first skips the second.
        if (!MakeDataset(tool, QString::fromStdString(file1), 1) || !MakeDataset(tool, QString::fromStdString(file2), 2)) {
            std::fprintf(stderr, "make-dataset failed\n");
            return 1;
        }
    } else {
        std::fprintf(stderr, "usage: graph_bench [FILE1 FILE2]\n");
        return 2;
    }

    try {
        auto state = std::make_unique<ProgramState>();
        auto view = std::make_unique<MainView>();
        SilentPlatform platform;
        state->DataFileName1 = file1;
        state->DataFileName2 = file2;
        state->ClimFileName = ClimFileNameFor(file1);
        state->ContLeg = true;
        // 1 is the two-file choice, matching the second file name set above.
        view->itemIndex = 1;

        const double scan = BestOf(1, [&] { ScanDataFiles(*state, true, true); });
        std::printf("files: %d columns, %d rows (larger of the two)\n", state->MaxNoCols, state->TotalRows);
        std::printf("ScanDataFiles (both files, once)     %8.3f s\n", scan);

        // Writes to a volatile cannot be removed, which keeps the parsing from being optimised
        // away.
        volatile double sink = 0;
        const double parse = BestOf(3, [&] { sink = sink + ParseAll(file1) + ParseAll(file2); });
        std::printf("parse numbers (both files, once)     %8.3f s\n", parse);

        const double show = BestOf(3, [&] { Do_bttnShowGraphsClick(*state, *view, platform); });
        // With 3 s to show and 2 s to parse, the ratio prints as 1.50.
        std::printf("Do_bttnShowGraphsClick (3 pictures)  %8.3f s   (%.2f x parsing)\n", show, show / parse);
    } catch (const PelorinError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
