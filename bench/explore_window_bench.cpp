// The Explore window on two data files (two 200 x 100,000 files made with
// make-dataset when none are given): its open time against the scan of the
// same files, the first frame (scan, open and the first drawing), a wheel
// zoom step and a pan step to the next frame, the exact read-out per pointer
// move, and the process's memory after opening and after a session of 200
// mixed steps (wheel zooms, pans, points, pins, Back, exports). With
// --screenshot PATH it also saves the window as it stands after one zoom,
// with the point set at the map's centre.
// Prints figures; asserts nothing.

#include "core/DataFile.h"
#include "explore/window/ExploreWindow.h"

#include <qcustomplot.h>

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <cstdio>
#include <string>

using namespace pelorin;

namespace {

double Ms(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

bool MakeDataset(const QString& out, int seed) {
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QStringLiteral(PELORIN_MAKE_DATASET),
            {"--cols", "200", "--rows", "100000", "--missing", "0.02", "--seed", QString::number(seed), out});
    return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// A field of /proc/self/status in kB ("VmHWM:" the peak, "VmRSS:" now).
long StatusKb(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    const QByteArray name(field);
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(name)) return line.mid(name.size()).trimmed().split(' ').value(0).toLong();
    return -1;
}
long PeakKb() { return StatusKb("VmHWM:"); }
long ResidentKb() { return StatusKb("VmRSS:"); }

void Send(QWidget* to, QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::KeyboardModifiers modifiers) {
    QMouseEvent e(type, at, to->mapToGlobal(at), button, type == QEvent::MouseButtonRelease ? Qt::NoButton : button,
                  modifiers);
    QCoreApplication::sendEvent(to, &e);
}

// A session of `steps` steps as a user makes them, in a fixed mix: wheel
// zooms in and out at points of the maps, pans by dragging, points set with
// Shift, pins added and cleared, Back, and now and then an export of the
// maps as PNG, of a pane, and of the shown data. Every drawing is finished
// before the next step.
void Session(ExploreWindow& w, int steps, const QString& folder) {
    QCustomPlot* plot = w.plot();
    auto now = ExploreView::Clock::now();
    for (int i = 0; i < steps; ++i) {
        const int map = i % w.mapCount();
        const QRect r = w.map(map).axisRect()->rect();
        const QPointF at(r.left() + r.width() * (0.2 + 0.6 * ((i * 37) % 100) / 100.0),
                         r.top() + r.height() * (0.2 + 0.6 * ((i * 61) % 100) / 100.0));
        // Apart enough that every notch is a Back step of its own.
        now += std::chrono::seconds(1);
        switch (i % 10) {
        case 0:
        case 3:
        case 7: w.wheelAt(map, at, 1, now); break;
        case 5: w.wheelAt(map, at, -1, now); break;
        case 1:
        case 8: {
            Send(plot, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::NoModifier);
            for (int k = 1; k <= 4; ++k)
                Send(plot, QEvent::MouseMove, at + QPointF(k * 12 * (i % 4 ? 1 : -1), k * 7), Qt::LeftButton,
                     Qt::NoModifier);
            Send(plot, QEvent::MouseButtonRelease, at + QPointF(48 * (i % 4 ? 1 : -1), 28), Qt::LeftButton,
                 Qt::NoModifier);
            break;
        }
        case 2:
        case 6:
            for (int k = 0; k < 5; ++k)
                Send(plot, QEvent::MouseMove, at + QPointF(k * 3, k * 2), Qt::NoButton, Qt::ShiftModifier);
            break;
        case 4:
            if (!w.pinProfile() || !w.pinSeries()) {
                w.clearProfilePins();
                w.clearSeriesPins();
            }
            break;
        case 9: w.back(); break;
        }
        if (i % 25 == 24) {
            // Every other one of the whole data, every cell in its image.
            if (i % 50 == 49) w.home();
            w.exportTo(QDir(folder).filePath(QStringLiteral("maps.png")), plot->size());
        }
        if (i % 50 == 12 && w.point()) w.exportProfile(QDir(folder).filePath(QStringLiteral("profile.png")), {600, 400});
        if (i % 50 == 37) {
            // The data of the shown windows, where they are a part of the files.
            const Views& v = w.views();
            const double part = (v[0].older - v[0].younger) * (v[0].bottom - v[0].top) /
                                ((w.viewState().limits().whole.older - w.viewState().limits().whole.younger) *
                                 (w.viewState().limits().whole.bottom - w.viewState().limits().whole.top));
            if (part < 0.05) w.exportData(QDir(folder).filePath(QStringLiteral("data.nc")).toStdString());
        }
        plot->replot(QCustomPlot::rpImmediateRefresh);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QString screenshot;
    QStringList files;
    const QStringList args = QApplication::arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == u"--screenshot" && i + 1 < args.size())
            screenshot = args[++i];
        else
            files << args[i];
    }
    QTemporaryDir dir;
    if (files.isEmpty()) {
        files << dir.filePath("one.asg") << dir.filePath("two.asg");
        if (!MakeDataset(files[0], 1) || !MakeDataset(files[1], 2)) return 1;
    }

    ProgramState state;
    state.DataFileName1 = files[0].toStdString();
    if (files.size() > 1) state.DataFileName2 = files[1].toStdString();
    const long beforeKb = PeakKb();
    auto t0 = std::chrono::steady_clock::now();
    ScanDataFiles(state, files.size() > 1, true);
    const double scanMs = Ms(std::chrono::steady_clock::now() - t0);

    t0 = std::chrono::steady_clock::now();
    ExploreWindow* w = OpenExploreWindow(state, files.size() > 1, {});
    w->resize(1200, files.size() > 1 ? 1000 : 600);
    w->show();
    w->plot()->replot(QCustomPlot::rpImmediateRefresh);
    QCoreApplication::processEvents();
    const double openMs = Ms(std::chrono::steady_clock::now() - t0);
    const long openKb = ResidentKb();

    const MapPlot& m = w->map(0);
    const QRect r = m.axisRect()->rect();
    const QPointF centre = r.center();
    const int steps = 20;
    t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < steps; ++i) {
        w->zoomAbout(0, m.yearAt(centre.x()), m.depthAt(centre.y()), i < steps / 2 ? 0.8 : 1.25);
        w->plot()->replot(QCustomPlot::rpImmediateRefresh);
    }
    const double wheelMs = Ms(std::chrono::steady_clock::now() - t0) / steps;

    w->zoomAbout(0, m.yearAt(centre.x()), m.depthAt(centre.y()), 0.1);
    t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < steps; ++i) {
        Views v = w->views();
        const double shift = (v[0].older - v[0].younger) * (i % 2 ? -0.05 : 0.05);
        for (ViewWindow& x : v) {
            x.older += shift;
            x.younger += shift;
        }
        w->showViews(v);
        w->plot()->replot(QCustomPlot::rpImmediateRefresh);
    }
    const double panMs = Ms(std::chrono::steady_clock::now() - t0) / steps;

    const int moves = 2000;
    t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < moves; ++i) {
        QMouseEvent move(QEvent::MouseMove, QPointF(r.left() + i % r.width(), r.top() + (i * 7) % r.height()),
                         w->plot()->mapToGlobal(QPointF(0, 0)), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w->plot(), &move);
    }
    const double readoutMs = Ms(std::chrono::steady_clock::now() - t0) / moves;

    const int sessionSteps = 200;
    const QString exports = dir.filePath(QStringLiteral("exports"));
    QDir().mkpath(exports);
    w->home();
    t0 = std::chrono::steady_clock::now();
    Session(*w, sessionSteps, exports);
    const double sessionMs = Ms(std::chrono::steady_clock::now() - t0);
    const long sessionKb = ResidentKb();

    std::printf("scan of the files:        %9.1f ms\n", scanMs);
    std::printf("Explore window open:      %9.1f ms (%.2f x the scan)\n", openMs, openMs / scanMs);
    std::printf("wheel zoom step + frame:  %9.2f ms\n", wheelMs);
    std::printf("pan step + frame:         %9.2f ms\n", panMs);
    std::printf("read-out per move:        %9.4f ms\n", readoutMs);
    std::printf("first frame:              %9.1f ms (scan, open, first drawing)\n", scanMs + openMs);
    std::printf("%d session steps:        %9.1f ms\n", sessionSteps, sessionMs);
    std::printf("memory after opening:     %9.1f MB resident\n", openKb / 1024.0);
    std::printf("memory after %d steps:   %9.1f MB resident (%.2f x after opening)\n", sessionSteps,
                sessionKb / 1024.0, double(sessionKb) / openKb);
#if defined(__GLIBC__)
    // Live blocks against freed memory the allocator still holds.
    const struct mallinfo2 heap = mallinfo2();
    std::printf("heap after the steps:     %9.1f MB in use, %.1f MB free but held\n",
                (heap.uordblks + heap.hblkhd) / 1048576.0, heap.fordblks / 1048576.0);
#endif
    std::printf("peak memory:              %9.1f MB (%.1f MB before the scan)\n", PeakKb() / 1024.0,
                beforeKb / 1024.0);
    if (!screenshot.isEmpty()) {
        w->home();
        w->zoomAbout(0, m.yearAt(centre.x()), m.depthAt(centre.y()), 0.6);
        w->plot()->replot(QCustomPlot::rpImmediateRefresh);
        // With Shift held the pointer sets the point the panes show.
        QMouseEvent move(QEvent::MouseMove, centre, w->plot()->mapToGlobal(centre), Qt::NoButton, Qt::NoButton,
                         Qt::ShiftModifier);
        QCoreApplication::sendEvent(w->plot(), &move);
        QCoreApplication::processEvents();
        w->grab().save(screenshot);
    }
    delete w;
    return 0;
}
