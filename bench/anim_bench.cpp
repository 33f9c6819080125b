// Peak memory and time of one animation run over one or two data files.
//
//   make-dataset --cols 40 --rows 1000 small.asg
//   anim_bench small.asg
//   make-dataset --cols 200 --rows 100000 big1.asg   (and big2.asg, --seed 2)
//   anim_bench big1.asg big2.asg
//
// Prints the time to the first frame (headers, grids, first profile), the
// time of each further frame at DelayStep 0 (painting the profiles and the
// bar, without a window), and the peak resident size (VmHWM) after start-up
// and after the run.

#include "app/workflow/ShowAnimation.h"
#include "core/DataFile.h"
#include "core/PelorinError.h"

#include <QGuiApplication>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

namespace {

long StatusKb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line)) {
        if (line.rfind(key, 0) == 0) return std::stol(line.substr(key.size()));
    }
    return -1;
}

// Counts the frames the run shows and when the first and last came.
class QuietPlatform : public pelorin::SilentPlatform {
public:
    void processEvents() override {
        last = std::chrono::steady_clock::now();
        if (frames++ == 0) first = last;
    }
    long frames = 0;
    std::chrono::steady_clock::time_point first, last;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s DATAFILE1 [DATAFILE2]\n", argv[0]);
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    auto state = std::make_unique<pelorin::ProgramState>();
    auto view = std::make_unique<pelorin::MainView>();
    const bool two = argc == 3;
    state->DataFileName1 = argv[1];
    if (two) state->DataFileName2 = argv[2];
    view->itemIndex = two ? 1 : 0;
    state->ContLeg = true;
    state->YearStep = 10;
    state->DelayStep = 0;

    try {
        const auto t0 = std::chrono::steady_clock::now();
        pelorin::ScanDataFiles(*state, two, true);
        const auto t1 = std::chrono::steady_clock::now();
        const long baseKb = StatusKb("VmHWM");
        QuietPlatform platform;
        pelorin::Do_bttnShowAnimClick(*state, *view, platform);
        const auto t2 = std::chrono::steady_clock::now();
        const long peakKb = StatusKb("VmHWM");

        using Seconds = std::chrono::duration<double>;
        std::printf("data sets            %d (%d columns, %d rows at most)\n", two ? 2 : 1, state->MaxNoCols,
                    state->TotalRows);
        std::printf("scan                 %.3f s\n", Seconds(t1 - t0).count());
        std::printf("animation            %.3f s, %ld frames (YearStep %d, DelayStep 0)\n", Seconds(t2 - t1).count(),
                    platform.frames, state->YearStep);
        std::printf("  to the first frame %.3f s\n", Seconds(platform.first - t1).count());
        if (platform.frames > 1)
            std::printf("  each further frame %.4f ms\n",
                        Seconds(platform.last - platform.first).count() * 1e3 / double(platform.frames - 1));
        std::printf("peak before run      %.1f MB\n", baseKb / 1024.0);
        std::printf("grown by the run     %.1f MB\n", (peakKb - baseKb) / 1024.0);
    } catch (const pelorin::PelorinError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
