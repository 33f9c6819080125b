// The Explore window on two data files (two 200 x 100,000 files made with
// make-dataset when none are given): its open time against the scan of the
// same files, a wheel zoom step and a pan step to the next frame, the exact
// read-out per pointer move, and the process's peak memory. With
// --screenshot PATH it also saves the window as it stands after one zoom,
// with the point set at the map's centre.
// Prints figures; asserts nothing.

#include "core/DataFile.h"
#include "explore/window/ExploreWindow.h"

#include <qcustomplot.h>

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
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

long PeakKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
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

    std::printf("scan of the files:        %9.1f ms\n", scanMs);
    std::printf("Explore window open:      %9.1f ms (%.2f x the scan)\n", openMs, openMs / scanMs);
    std::printf("wheel zoom step + frame:  %9.2f ms\n", wheelMs);
    std::printf("pan step + frame:         %9.2f ms\n", panMs);
    std::printf("read-out per move:        %9.4f ms\n", readoutMs);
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
