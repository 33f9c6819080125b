// What one animation frame costs in the main window beyond the pause:
// painting the profiles, then showing the changed pictures and bar. The
// window is shown on the offscreen platform unless QT_QPA_PLATFORM says
// otherwise.
//
//   frame_bench DATAFILE [YEARSTEP]

#include "app/window/MainWindow.h"
#include "app/workflow/ShowAnimation.h"
#include "core/DataFile.h"
#include "core/PelorinError.h"

#include <QApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

class TimedWindow : public pelorin::TfrmPelorin {
public:
    void processEvents() override {
        last = std::chrono::steady_clock::now();
        if (frames++ == 0) first = last;
        pelorin::TfrmPelorin::processEvents();
    }
    long frames = 0;
    std::chrono::steady_clock::time_point first, last;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s DATAFILE [YEARSTEP]\n", argv[0]);
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TimedWindow window;
    window.show();
    QApplication::processEvents();

    pelorin::ProgramState& state = window.state();
    pelorin::MainView& view = window.view();
    state.DataFileName1 = argv[1];
    view.itemIndex = 0;
    state.ContLeg = true;
    state.YearStep = argc == 3 ? std::atoi(argv[2]) : 10;
    state.DelayStep = 0;
    try {
        pelorin::ScanDataFiles(state, false, true);
        pelorin::Do_bttnShowAnimClick(state, view, window);
    } catch (const pelorin::PelorinError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    if (window.frames > 1)
        std::printf("window frame         %.4f ms each over %ld frames (painting and showing)\n",
                    std::chrono::duration<double>(window.last - window.first).count() * 1e3 /
                        double(window.frames - 1),
                    window.frames);
    return 0;
}
