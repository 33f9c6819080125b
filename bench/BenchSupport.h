#pragma once

// What every benchmark needs: the best time of a few runs, the process's
// peak memory, and two realistic 200 x 100,000 data files written by
// make-dataset when the command line names none.

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

namespace pelorin::bench {

// The shortest of `runs` timings of f, in milliseconds.
template <typename F>
double BestMs(int runs, F&& f) {
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        f();
        best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    return best;
}

// The peak resident memory of this process so far, in MiB.
inline long PeakMb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024;
}

// make-dataset's path: PELORIN_MAKE_DATASET in the environment, else the
// one the build was configured with.
inline QString MakeDatasetTool() {
#ifdef PELORIN_MAKE_DATASET
    const QString built = QStringLiteral(PELORIN_MAKE_DATASET);
#else
    const QString built = QStringLiteral("make-dataset");
#endif
    return qEnvironmentVariableIsEmpty("PELORIN_MAKE_DATASET") ? built : qEnvironmentVariable("PELORIN_MAKE_DATASET");
}

// Writes one data file of `cols` x `rows` with 2 % missing cells.
inline bool MakeDataset(const QString& out, int seed, int cols = 200, int rows = 100000) {
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(MakeDatasetTool(), {"--cols", QString::number(cols), "--rows", QString::number(rows), "--missing", "0.02",
                                "--seed", QString::number(seed), out});
    return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The two files a benchmark runs on: argv's two names, or two 200 x 100,000
// files written into `dir`. False (with a message) when they cannot be made.
inline bool TwoDataFiles(int argc, char** argv, const QTemporaryDir& dir, std::string& file1, std::string& file2) {
    if (argc == 3) {
        file1 = argv[1];
        file2 = argv[2];
        return true;
    }
    std::printf("writing two 200 x 100,000 files with %s ...\n", qPrintable(MakeDatasetTool()));
    std::fflush(stdout);
    file1 = dir.filePath("max1.asg").toStdString();
    file2 = dir.filePath("max2.asg").toStdString();
    if (MakeDataset(QString::fromStdString(file1), 1) && MakeDataset(QString::fromStdString(file2), 2)) return true;
    std::fprintf(stderr, "make-dataset failed\n");
    return false;
}

}  // namespace pelorin::bench
