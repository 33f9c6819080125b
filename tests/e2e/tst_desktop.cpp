// The built viewer in a real window: an X server of its own (Xvfb), real
// pointer and key events (xdotool, through the XTEST extension), the window
// system's own fonts and activation. Every picture on screen is checked
// against what pelorin-render writes for the same input; every wait is on a
// condition (a window mapped, a picture drawn, a file written) with a
// deadline.

#include "app/workflow/MainView.h"
#include "picture/Canvas.h"
#include "tests/cli/RenderProcess.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kWindowWidth = 1061;
constexpr int kWindowHeight = 742;
constexpr int kTimeoutMs = 30000;

// A step that failed ends the test function: what follows depends on it.
#define STEP(statement)                               \
    do {                                              \
        statement;                                    \
        if (QTest::currentTestFailed()) return;       \
    } while (false)

// An Xvfb server for the length of the test; it ends with the test process
// even when that is killed.
class VirtualDisplay {
public:
    VirtualDisplay() {
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()) return;
        // Xvfb picks a free display and writes its number to fd 3.
        const QByteArray numberFile = dir_.filePath(QStringLiteral("display")).toLocal8Bit();
        const pid_t parent = getpid();
        pid_ = fork();
        if (pid_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() != parent) _exit(1);
            const int fd = open(numberFile.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int null = open("/dev/null", O_WRONLY);
            if (fd < 0 || null < 0) _exit(127);
            dup2(fd, 3);
            dup2(null, 1);
            dup2(null, 2);
            execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "1280x900x24", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        QElapsedTimer clock;
        clock.start();
        while (pid_ > 0 && clock.elapsed() < 20000) {
            QFile file(QString::fromLocal8Bit(numberFile));
            if (file.open(QIODevice::ReadOnly)) {
                const QByteArray number = file.readAll();
                if (number.endsWith('\n')) {
                    name_ = ':' + number.trimmed();
                    return;
                }
            }
            usleep(50000);
        }
    }
    ~VirtualDisplay() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    // Empty when no server could be started.
    const QByteArray& name() const { return name_; }

private:
    QTemporaryDir dir_;
    pid_t pid_ = -1;
    QByteArray name_;
};

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = kTimeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeoutMs) return false;
        QTest::qWait(40);
    }
    return true;
}

// Runs xdotool; its output without the final line break.
QString Xdo(const QStringList& args, bool* ok = nullptr) {
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    const bool done = p.waitForFinished(kTimeoutMs) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (ok) *ok = done;
    if (!done) {
        p.kill();
        qWarning("xdotool %s: %s", qPrintable(args.join(QLatin1Char(' '))), p.readAllStandardError().constData());
    }
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// The mapped window of this process with exactly this title, or 0.
WId FindWindow(qint64 pid, const QString& title) {
    const QString found = Xdo({QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                               QString::number(pid), QStringLiteral("--name"),
                               QLatin1Char('^') + QRegularExpression::escape(title) + QLatin1Char('$')});
    return found.isEmpty() ? 0 : found.split(QLatin1Char('\n')).first().toULongLong();
}

QImage Grab(WId window) {
    return QGuiApplication::primaryScreen()->grabWindow(window).toImage().convertToFormat(QImage::Format_RGB32);
}

QImage Crop(const QImage& image, const QRect& rect) { return image.copy(rect).convertToFormat(QImage::Format_RGB32); }

QRect Place(const pelorin::Picture& p) { return {p.left, p.top, p.canvas.width(), p.canvas.height()}; }

QImage LoadImage(const QString& path) { return QImage(path).convertToFormat(QImage::Format_RGB32); }

QByteArray HeadedData(int cols, int rows) {
    QByteArray text = QByteArray::number(cols) + " Nitrate (model) UNITS (mg/l)\n" + QByteArray::number(rows) + "\n50\n";
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) text += QByteArray::number((r / 7 + c * 3) % 41) + ' ';
        text += '\n';
    }
    return text;
}

}  // namespace

class TestDesktop : public QObject {
    Q_OBJECT

public:
    explicit TestDesktop(bool haveDisplay) : haveDisplay_(haveDisplay) {}

private:
    bool haveDisplay_;
    const pelorin::MainView layout_{};
    QTemporaryDir work_;
    QProcess viewer_;
    WId window_ = 0;
    QImage dialogPathShot_;

    QString workPath(const QString& name) const { return work_.filePath(name); }

    void copyExample(const QString& name, const QString& as = {}) {
        const QString target = workPath(as.isEmpty() ? name : as);
        QFile::remove(target);
        QVERIFY2(QFile::copy(QStringLiteral(PELORIN_SOURCE_DIR "/examples/") + name, target), qPrintable(name));
    }

    // Starts the viewer in the work folder and waits for its window.
    void startViewer(const QStringList& args = {}, const QString& exploreState = {}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        if (!exploreState.isEmpty()) env.insert(QStringLiteral("PELORIN_EXPLORE_STATE"), exploreState);
        viewer_.setProcessEnvironment(env);
        viewer_.setWorkingDirectory(work_.path());
        viewer_.setProcessChannelMode(QProcess::ForwardedChannels);
        viewer_.start(QStringLiteral(PELORIN_EXE), args);
        QVERIFY(viewer_.waitForStarted(kTimeoutMs));
        QVERIFY2(WaitUntil([&] { return (window_ = FindWindow(viewer_.processId(), QStringLiteral("Kiv Graphs"))) != 0; }),
                 "the viewer's window was not mapped");
    }

    void stopViewer() {
        if (viewer_.state() != QProcess::NotRunning) {
            viewer_.terminate();
            if (!viewer_.waitForFinished(5000)) {
                viewer_.kill();
                viewer_.waitForFinished(5000);
            }
        }
        window_ = 0;
    }

    QImage shot() { return Grab(window_); }

    // Waits until this part of the window shows the expected picture; a
    // part beyond the window's edge is not seen.
    void expectOnScreen(const QRect& rect, const QImage& expected, const char* what) {
        const QRect seen = rect & QRect(0, 0, kWindowWidth, kWindowHeight);
        const QImage expectedSeen = expected.copy(seen.translated(-rect.topLeft()));
        QString difference;
        const bool shown = WaitUntil([&] {
            difference = ImageDifference(Crop(shot(), seen), expectedSeen);
            return difference.isEmpty();
        });
        if (!shown) keepScreen(what);
        QVERIFY2(shown, qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(what), difference)));
    }

    // The whole screen, for a look at a failure.
    static void keepScreen(const char* what) {
        const QString path = QDir::temp().filePath(QStringLiteral("pelorin-e2e-%1.png")
                                                       .arg(QString::fromLatin1(what).replace(QRegularExpression(QStringLiteral("\\W+")), QStringLiteral("-"))));
        QGuiApplication::primaryScreen()->grabWindow(0).save(path);
        qWarning("screen kept in %s", qPrintable(path));
    }

    // Keys go to the window with the focus. With no window manager a click
    // hands it over, as it does for the user; a window just mapped may not
    // take it yet, so click and keys are repeated until `done`.
    void keysUntil(WId window, QPoint clickAt, const QList<QStringList>& commands, const std::function<bool()>& done,
                   const char* what) {
        for (int attempt = 0; attempt < 5; ++attempt) {
            STEP(click(clickAt.x(), clickAt.y(), window));
            for (const QStringList& command : commands) STEP(xdo(command));
            if (WaitUntil(done, 3000)) return;
        }
        keepScreen(what);
        QFAIL(what);
    }

    // Waits until this part of the window looks different from `before`.
    void expectChange(const QRect& rect, const QImage& before, const char* what) {
        QVERIFY2(WaitUntil([&] { return Crop(shot(), rect) != before; }), what);
    }

    void click(int x, int y, WId window = 0) {
        bool ok = false;
        Xdo({QStringLiteral("mousemove"), QStringLiteral("--sync"), QStringLiteral("--window"),
             QString::number(window ? window : window_), QString::number(x), QString::number(y),
             QStringLiteral("click"), QStringLiteral("1")},
            &ok);
        QVERIFY(ok);
    }
    void clickButton(const QRect& geometry) { click(geometry.center().x(), geometry.center().y()); }

    // Clicks a button until `done`: a click that arrives while the viewer
    // is still busy (a dialog's event loop ending, the last frames of an
    // animation) is dropped by the viewer, as it is for the user.
    void clickUntil(const char* caption, const std::function<bool()>& done, const char* what) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < kTimeoutMs) {
            STEP(clickButton(button(caption)));
            if (WaitUntil(done, 2000)) return;
        }
        keepScreen(what);
        QFAIL(what);
    }

    bool showing(const QRect& rect, const QImage& expected) {
        return ImageDifference(Crop(shot(), rect), expected).isEmpty();
    }

    // "Continuous grayscale" once the selection has enabled it, which
    // enables "Show Kiv graphs".
    void chooseGreyScale() {
        const QRect show = button("Show Kiv graphs");
        const QImage disabled = Crop(shot(), show);
        clickUntil("Continuous grayscale", [&] { return Crop(shot(), show) != disabled; },
                   "\"Continuous grayscale\" did not enable \"Show Kiv graphs\"");
    }

    void pointTo(int x, int y) {
        bool ok = false;
        Xdo({QStringLiteral("mousemove"), QStringLiteral("--sync"), QStringLiteral("--window"), QString::number(window_),
             QString::number(x), QString::number(y)},
            &ok);
        QVERIFY(ok);
    }

    void xdo(const QStringList& args) {
        bool ok = false;
        Xdo(args, &ok);
        QVERIFY2(ok, qPrintable(args.join(QLatin1Char(' '))));
    }

    WId waitForWindow(const QString& title) {
        WId found = 0;
        WaitUntil([&] { return (found = FindWindow(viewer_.processId(), title)) != 0; });
        return found;
    }

    // The mapped Explore window of the viewer, or 0.
    WId findExplore() {
        const QString found = Xdo({QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"),
                                   QStringLiteral("--pid"), QString::number(viewer_.processId()),
                                   QStringLiteral("--name"), QStringLiteral("^Explore ")});
        return found.isEmpty() ? 0 : found.split(QLatin1Char('\n')).first().toULongLong();
    }

    // Opens the Explore window from the context menu of the picture under
    // `at` (main window pixels). "Explore…" is the menu's last entry: Up
    // selects it, once the menu is on screen (below and right of the
    // pointer) and has the keyboard.
    WId openExplore(QPoint at) {
        WId explore = 0;
        for (int attempt = 0; attempt < 5 && !explore; ++attempt) {
            bool ok = false;
            Xdo({QStringLiteral("mousemove"), QStringLiteral("--sync"), QStringLiteral("--window"),
                 QString::number(window_), QString::number(at.x() + attempt), QString::number(at.y())},
                &ok);
            if (!ok) continue;
            const QRect menu(QCursor::pos() + QPoint(4, 4), QSize(60, 30));
            const auto screen = [&] { return QGuiApplication::primaryScreen()->grabWindow(0).toImage().copy(menu); };
            const QImage without = screen();
            Xdo({QStringLiteral("click"), QStringLiteral("3")});
            if (!WaitUntil([&] { return screen() != without; }, 5000)) continue;
            Xdo({QStringLiteral("key"), QStringLiteral("Up"), QStringLiteral("Return")});
            WaitUntil([&] { return (explore = findExplore()) != 0; }, 5000);
        }
        if (!explore) keepScreen("explore window");
        [&] { QVERIFY2(explore, "\"Explore…\" did not open the Explore window"); }();
        return explore;
    }

    // What the Explore window wrote about itself (PELORIN_EXPLORE_STATE):
    // its maps' places in window pixels with the years and depths they
    // show, the profile's depth axis and the read-out of the pixel last
    // pointed at.
    struct MapPlace {
        QRect rect;
        double older = 0, younger = 0, top = 0, bottom = 0;
        QString window;  // the four numbers as written, to compare exactly
    };
    struct ExploreState {
        QByteArray text;
        QList<MapPlace> maps;
        QRect profile;
        QString profileSpan;  // "TOP BOTTOM" as written
        QPoint readoutAt{-1, -1};
        QString readout;
    };
    static ExploreState ReadExploreState(const QString& path) {
        ExploreState state;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return state;
        state.text = file.readAll();
        for (const QString& line : QString::fromUtf8(state.text).split(u'\n', Qt::SkipEmptyParts)) {
            const QStringList f = line.split(u' ');
            if (f[0] == u"map" && f.size() == 10) {
                MapPlace m;
                m.rect = QRect(f[2].toInt(), f[3].toInt(), f[4].toInt(), f[5].toInt());
                m.older = f[6].toDouble();
                m.younger = f[7].toDouble();
                m.top = f[8].toDouble();
                m.bottom = f[9].toDouble();
                m.window = f.mid(6).join(u' ');
                state.maps << m;
            } else if (f[0] == u"profile" && f.size() == 7) {
                state.profile = QRect(f[1].toInt(), f[2].toInt(), f[3].toInt(), f[4].toInt());
                state.profileSpan = f[5] + u' ' + f[6];
            } else if (f[0] == u"readout" && f.size() >= 3) {
                state.readoutAt = QPoint(qRound(f[1].toDouble()), qRound(f[2].toDouble()));
                state.readout = line.section(u' ', 3);
            }
        }
        return state;
    }

    // The Explore window's read-out with the pointer at `at`, as Ctrl+C
    // copies it. The first click may only hand the window the focus.
    QString readoutAt(WId window, QPoint at) {
        QClipboard* clipboard = QGuiApplication::clipboard();
        QString text;
        for (int attempt = 0; attempt < 5 && text.isEmpty(); ++attempt) {
            clipboard->setText(QString());
            bool ok = false;
            Xdo({QStringLiteral("mousemove"), QStringLiteral("--sync"), QStringLiteral("--window"), QString::number(window),
                 QString::number(at.x()), QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")},
                &ok);
            if (!ok) break;
            // A move after the click, so the read-out is of this place.
            Xdo({QStringLiteral("mousemove"), QStringLiteral("--sync"), QStringLiteral("--window"), QString::number(window),
                 QString::number(at.x() + 1), QString::number(at.y())});
            Xdo({QStringLiteral("mousemove"), QStringLiteral("--sync"), QStringLiteral("--window"), QString::number(window),
                 QString::number(at.x()), QString::number(at.y())});
            Xdo({QStringLiteral("key"), QStringLiteral("ctrl+c")});
            WaitUntil([&] { return !(text = clipboard->text()).isEmpty(); }, 3000);
        }
        if (text.isEmpty()) keepScreen("explore read-out");
        [&] { QVERIFY2(!text.isEmpty(), "Ctrl+C gave no read-out"); }();
        return text;
    }

    // "YEAR BP, TOP–BOTTOM mm: VALUE UNITS": the value is the one the command
    // gives for that year and the top of that depth interval.
    void expectValueOf(const QString& readout) {
        static const QRegularExpression pattern(QStringLiteral("^(\\S+) BP, (\\S+)\u2013(\\S+) mm: (\\S+)"));
        const QRegularExpressionMatch m = pattern.match(readout);
        QVERIFY2(m.hasMatch(), qPrintable(readout));
        const RenderRun run = RunRenderCommand({QStringLiteral("--value"), m.captured(1) + u',' + m.captured(2),
                                                QStringLiteral("site1.asg")},
                                               work_.path());
        QVERIFY2(run.exitCode == 0 && run.lines.size() == 2, qPrintable(run.err));
        const QStringList fields = run.lines[1].split(u',');
        QCOMPARE(fields.size(), 4);
        QCOMPARE(fields[0], m.captured(1));
        QCOMPARE(fields[1], m.captured(2));
        QCOMPARE(fields[2], m.captured(3));
        QCOMPARE(fields[3].isEmpty() ? QStringLiteral("missing") : fields[3], m.captured(4));
    }

    // The viewer's own buttons, where its window places them.
    static QRect button(const char* caption) {
        struct Place {
            const char* caption;
            QRect rect;
        };
        static const Place places[] = {
            {"Select Kiv file(s)", {5, 75, 137, 25}},   {"Define Legend", {5, 102, 137, 25}},
            {"Continuous grayscale", {142, 102, 137, 25}}, {"Show Kiv graphs", {5, 129, 137, 25}},
            {"Show animation", {142, 129, 137, 25}},    {"Save Images", {5, 156, 137, 25}},
        };
        for (const Place& p : places)
            if (qstrcmp(p.caption, caption) == 0) return p.rect;
        qFatal("no button %s", caption);
    }
    // Radio item 0 ("1") or 1 ("2 (comparison)"): its indicator.
    static QPoint radio(int item) { return {7 + 8 + 8, 2 + 18 + 21 * item + 9}; }

    // The read-out caption as the window's label draws it: the window font,
    // navy, on the window's background.
    static QImage CaptionLook(const QString& caption) {
        QLabel label(caption);
        label.setTextFormat(Qt::PlainText);
        label.setFont(pelorin::WindowFont());
        QPalette navy = label.palette();
        navy.setColor(QPalette::WindowText, QColor(0, 0, 128));
        label.setPalette(navy);
        label.adjustSize();
        return label.grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    // Runs pelorin-render in `out` on a batch file of the work folder.
    QString renderBatch(const QString& batch, const QString& prefix) {
        const QString out = workPath(QStringLiteral("render-") + QFileInfo(batch).baseName());
        QDir().mkpath(out);
        const RenderRun run = RunRenderCommand({QStringLiteral("--batch"), batch, QStringLiteral("--prefix"), prefix,
                                                QStringLiteral("--out"), out},
                                               work_.path());
        if (!run.finished || run.exitCode != 0) qWarning("pelorin-render: %s", qPrintable(run.err));
        return out;
    }

    void writeBatch(const QString& name, const QByteArray& text) {
        QFile file(workPath(name));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }

    // Types into the edit box of the main window, then "Save Images"; waits
    // for the message box, closes it with Return and returns the file names
    // the viewer wrote.
    void saveImages(const QString& id) {
        STEP(click(149 + 45, 157 + 10));
        STEP(xdo({QStringLiteral("key"), QStringLiteral("ctrl+a")}));
        STEP(xdo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("5"), id}));
        STEP(clickButton(button("Save Images")));
        const WId box = waitForWindow(QStringLiteral("Pelorin"));
        QVERIFY2(box, "no message box after \"Save Images\"");
        keysUntil(box, {10, 10}, {{QStringLiteral("key"), QStringLiteral("Return")}},
                  [&] { return FindWindow(viewer_.processId(), QStringLiteral("Pelorin")) == 0; },
                  "the message box did not close");
    }

    // Every picture pelorin-render wrote is in the work folder, the same.
    void expectSameFiles(const QString& renderOut) {
        const QStringList names = QDir(renderOut).entryList({QStringLiteral("*.bmp")}, QDir::Files);
        QVERIFY(!names.isEmpty());
        for (const QString& name : names) {
            QVERIFY2(QFile::exists(workPath(name)), qPrintable(name + " was not saved"));
            const QString difference =
                ImageDifference(LoadImage(workPath(name)), LoadImage(QDir(renderOut).filePath(name)));
            QVERIFY2(difference.isEmpty(), qPrintable(name + ": " + difference));
        }
    }

private slots:
    void initTestCase() {
        if (!haveDisplay_) QSKIP("Xvfb is not installed (scripts/setup.sh installs it)");
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            QSKIP("xdotool is not installed (scripts/setup.sh installs it)");
        QVERIFY(work_.isValid());
        for (const char* name : {"site1.asg", "site2.asg", "Climate.txt", "classes.leg"})
            copyExample(QString::fromLatin1(name));
    }

    void cleanup() {
        stopViewer();
        QFile::remove(workPath(QStringLiteral("PelorinBatch.txt")));
    }

    // A comparison with a class legend, run by the batch file on activation.
    void batchComparison() {
        STEP(copyExample(QStringLiteral("comparison-batch.txt"), QStringLiteral("PelorinBatch.txt")));
        const QString rendered = renderBatch(QStringLiteral("PelorinBatch.txt"), QStringLiteral("cmp"));
        const QDir out(rendered);

        STEP(startViewer());
        // The comparison pictures lie above the climate strip, which shows
        // below the first graph.
        STEP(expectOnScreen(Place(layout_.Image1), LoadImage(out.filePath(QStringLiteral("cmp1.bmp"))), "first graph"));
        STEP(expectOnScreen(Place(layout_.Image2), LoadImage(out.filePath(QStringLiteral("cmp2.bmp"))), "second graph"));
        STEP(expectOnScreen(Place(layout_.Image3), LoadImage(out.filePath(QStringLiteral("cmplegend.bmp"))), "legend strip"));
        const QRect climate = Place(layout_.Image4).adjusted(0, 1, 0, 0);
        STEP(expectOnScreen(climate, Crop(LoadImage(out.filePath(QStringLiteral("cmpclimateperiods.bmp"))),
                                     climate.translated(-climate.topLeft()).adjusted(0, 1, 0, 1)),
                       "climate strip"));

        const QImage screen = shot();
        QCOMPARE(screen.size(), QSize(kWindowWidth, kWindowHeight));
        if (const QByteArray target = qgetenv("PELORIN_SCREENSHOT"); !target.isEmpty())
            QVERIFY(screen.save(QString::fromLocal8Bit(target)));

        STEP(saveImages(QStringLiteral("cmp")));
        STEP(expectSameFiles(rendered));
        QFile::remove(workPath(QStringLiteral("PelorinBatch.txt")));
    }

    // One graph through the real open dialog, clicked and typed as a user
    // would.
    void clickedOneGraph() {
        const QString data = workPath(QStringLiteral("site1.asg"));
        STEP(writeBatch(QStringLiteral("one.txt"), "1\n" + data.toLocal8Bit() + "\nContinuous grayscale\nShow graphs\n"));
        const QString rendered = renderBatch(QStringLiteral("one.txt"), QStringLiteral("one"));
        STEP(writeBatch(QStringLiteral("anim.txt"), "1\n" + data.toLocal8Bit() + "\nContinuous grayscale\nShow animation\n"));
        const QString animated = renderBatch(QStringLiteral("anim.txt"), QStringLiteral("one"));

        STEP(startViewer());
        const QRect select = button("Select Kiv file(s)");
        const QImage disabled = Crop(shot(), select);
        STEP(click(radio(0).x(), radio(0).y()));
        STEP(expectChange(select, disabled, "radio \"1\" did not enable \"Select Kiv file(s)\""));

        STEP(clickButton(select));
        const WId dialog = waitForWindow(QStringLiteral("Select first Time/Depth datafile"));
        QVERIFY2(dialog, "the open dialog did not appear");
        // A click on the "File name" caption gives the dialog the focus and
        // leaves it in the file name box.
        const QPoint nameCaption(20, Grab(dialog).height() - 53);
        STEP(keysUntil(dialog, nameCaption,
                       {{QStringLiteral("key"), QStringLiteral("ctrl+a")},
                        {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("5"), data},
                        {QStringLiteral("key"), QStringLiteral("Return")}},
                       [&] { return FindWindow(viewer_.processId(), QStringLiteral("Select first Time/Depth datafile")) == 0; },
                       "the open dialog did not close"));

        const QImage graph = LoadImage(QDir(rendered).filePath(QStringLiteral("one.bmp")));
        STEP(chooseGreyScale());
        STEP(clickUntil("Show Kiv graphs", [&] { return showing(Place(layout_.imgBIG), graph); }, "grey-scale graph"));
        dialogPathShot_ = shot();

        // The pointer over a cell: the caption names that cell as
        // pelorin-render's probe of the same picture pixel does.
        const QPoint cell(400, 200);
        const RenderRun probe = RunRenderCommand(
            {QStringLiteral("--out"), workPath(QStringLiteral("probe")), QStringLiteral("--probe"),
             QStringLiteral("big:%1,%2").arg(cell.x()).arg(cell.y()), data},
            work_.path());
        QVERIFY2(probe.exitCode == 0 && !probe.lines.isEmpty() && !probe.lines.first().isEmpty(), qPrintable(probe.err));
        const QImage caption = CaptionLook(probe.lines.first());
        STEP(pointTo(layout_.imgBIG.left + cell.x(), layout_.imgBIG.top + cell.y()));
        STEP(expectOnScreen(QRect(QPoint(392, 0), caption.size()), caption,
                       qPrintable(QStringLiteral("read-out caption \"%1\"").arg(probe.lines.first()))));

        STEP(clickButton(button("Show animation")));
        STEP(expectOnScreen(Place(layout_.imgANIM), LoadImage(QDir(animated).filePath(QStringLiteral("oneanim.bmp"))),
                       "final animation frame"));

        // The animation ran into the graphs' place; drawing them again makes
        // the pictures "Save Images" writes.
        STEP(clickUntil("Show Kiv graphs", [&] { return showing(Place(layout_.imgBIG), graph); },
                        "grey-scale graph again"));
        STEP(saveImages(QStringLiteral("one")));
        STEP(expectSameFiles(rendered));
    }

    // Esc asks a long animation to stop after the frame it is showing: the
    // window then takes clicks again long before the run would have ended.
    void escapeStopsAnimation() {
        QFile file(workPath(QStringLiteral("long.asg")));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // 10,000 frames of at least 5 ms each.
        file.write(HeadedData(30, 100000));
        file.close();

        STEP(startViewer({workPath(QStringLiteral("long.asg"))}));
        STEP(chooseGreyScale());
        const QRect anim = Place(layout_.imgANIM);
        const QImage before = Crop(shot(), anim);
        QElapsedTimer clock;
        clock.start();
        STEP(clickButton(button("Show animation")));
        STEP(expectChange(anim, before, "the animation did not start"));
        // The window has the focus from the click.
        STEP(xdo({QStringLiteral("key"), QStringLiteral("Escape")}));

        // While the animation runs the window ignores "Show Kiv graphs". A
        // part of the graph's place that no animation control covers tells
        // whether the graph came.
        const QRect big(500, 300, 500, 400);
        const QImage hidden = Crop(shot(), big);
        const bool stopped = WaitUntil(
            [&] {
                click(button("Show Kiv graphs").center().x(), button("Show Kiv graphs").center().y());
                return WaitUntil([&] { return Crop(shot(), big) != hidden; }, 1000);
            },
            10000);
        QVERIFY2(stopped, "Esc did not stop the animation: the window still ignores \"Show Kiv graphs\"");
        QVERIFY2(clock.elapsed() < 40000, "the animation ended by itself before Esc could be seen to stop it");
    }

    // The Explore window from a graph's context menu: the read-out under the
    // pointer names a cell whose value is the one `pelorin-render --value`
    // gives for it, before and after a wheel zoom about the pointer.
    void exploreFromContextMenu() {
        STEP(startViewer({QStringLiteral("site1.asg")}));
        STEP(chooseGreyScale());
        const QRect big = Place(layout_.imgBIG);
        const QImage empty = Crop(shot(), big);
        STEP(clickUntil("Show Kiv graphs", [&] { return Crop(shot(), big) != empty; }, "no graph"));

        WId explore = 0;
        STEP(explore = openExplore(big.center()));
        WaitUntil([&] { return Grab(explore).width() > 900; });
        const QSize size = Grab(explore).size();
        // Inside the map, which takes the upper left of the window beside
        // the profile pane and above the series pane.
        const QPoint at(size.width() * 3 / 10, size.height() * 3 / 10);

        QString first;
        STEP(first = readoutAt(explore, at));
        STEP(expectValueOf(first));

        // Wheel up zooms in about the pointer: the picture changes and the
        // cell under the pointer is read as exactly as before. The pointer is
        // still in place (a move to where it is would wait for a motion that
        // never comes).
        const QImage unzoomed = Grab(explore);
        STEP(xdo({QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("3"), QStringLiteral("4")}));
        QVERIFY2(WaitUntil([&] { return Grab(explore) != unzoomed; }), "the wheel did not zoom");
        QString zoomed;
        STEP(zoomed = readoutAt(explore, at + QPoint(7, 5)));
        STEP(expectValueOf(zoomed));

        // The click set the point: the profile pane beside the map reads the
        // cells of that year at the depths under the pointer.
        const QString year = zoomed.section(u' ', 0, 0);
        QString upper, lower;
        STEP(upper = readoutAt(explore, QPoint(size.width() * 8 / 10, size.height() * 3 / 10)));
        STEP(lower = readoutAt(explore, QPoint(size.width() * 8 / 10, size.height() * 6 / 10)));
        qInfo("map: %s; profile pane: %s | %s", qPrintable(zoomed), qPrintable(upper), qPrintable(lower));
        for (const QString& pane : {upper, lower}) {
            QCOMPARE(pane.section(u' ', 0, 0), year);
            STEP(expectValueOf(pane));
        }
        QVERIFY2(upper != lower, qPrintable(QStringLiteral("the profile pane read the same cell twice: ") + upper));
    }

    // Two data sets whose values change with depth only (column c holds c
    // in set 1 and 3c in set 2, so their difference is 2c): every 50 mm
    // column is a band of one colour across each map. A wheel zoom on map 1
    // moves every map and the profile pane to one depth window, where each
    // map's bands change colour at the rows its own axes give the column
    // edges; at every edge the read-out of the last pixel of a band and of
    // the first of the next names the two cells whose colours are painted
    // there.
    void exploreLinkedDepthWindow() {
        constexpr int kCols = 16, kRows = 40, kColSize = 50;
        for (int set = 1; set <= 2; ++set) {
            QByteArray text = QByteArray::number(kCols) + " Nitrate (model) UNITS (mg/l)\n" + QByteArray::number(kRows) +
                              "\n" + QByteArray::number(kColSize) + "\n";
            for (int r = 0; r < kRows; ++r) {
                for (int c = 0; c < kCols; ++c) text += QByteArray::number(set == 1 ? c : 3 * c) + ' ';
                text += '\n';
            }
            STEP(writeBatch(QStringLiteral("bands%1.asg").arg(set), text));
        }
        STEP(writeBatch(QStringLiteral("PelorinBatch.txt"), "2\nbands1.asg\nbands2.asg\nContinuous grayscale\nShow graphs\n"));
        const QString statePath = workPath(QStringLiteral("explore-state.txt"));
        QFile::remove(statePath);
        STEP(startViewer({}, statePath));
        // The batch draws the comparison once the window is active.
        const QRect first = Place(layout_.Image1);
        const auto drawn = [&] {
            const QImage picture = Crop(shot(), first);
            QSet<QRgb> colours;
            for (int y = 0; y < picture.height(); y += 7) colours.insert(picture.pixel(picture.width() / 2, y));
            return colours.size() > 4;
        };
        QVERIFY2(WaitUntil(drawn), "the batch did not draw the comparison");
        WId explore = 0;
        STEP(explore = openExplore(first.center()));

        // The window and its state settle: three maps laid out, the picture
        // unchanged since the state was last written.
        const auto settled = [&](const std::function<bool(const ExploreState&)>& condition) {
            ExploreState state;
            QImage before;
            const bool done = WaitUntil([&] {
                const ExploreState now = ReadExploreState(statePath);
                const QImage picture = Grab(explore);
                const bool still = now.text == state.text && picture == before;
                state = now;
                before = picture;
                return still && condition(state);
            });
            return done ? state : ExploreState{};
        };
        const auto laidOut = [](const ExploreState& s) {
            return s.maps.size() == 3 && !s.maps[0].rect.isEmpty() && s.maps[0].rect.height() > 60;
        };
        const ExploreState whole = settled(laidOut);
        if (whole.maps.isEmpty()) keepScreen("explore whole");
        QVERIFY2(!whole.maps.isEmpty(), "the Explore window did not show three maps");
        QCOMPARE(whole.maps[0].bottom - whole.maps[0].top, double(kCols * kColSize));

        // Three notches of the wheel over map 1, above its middle.
        const QRect map1 = whole.maps[0].rect;
        const QPoint zoomAt(map1.left() + map1.width() * 2 / 5, map1.top() + map1.height() / 3);
        STEP(xdo({QStringLiteral("mousemove"), QStringLiteral("--sync"), QStringLiteral("--window"), QString::number(explore),
                  QString::number(zoomAt.x()), QString::number(zoomAt.y())}));
        STEP(xdo({QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("3"), QStringLiteral("4")}));
        const ExploreState zoomed = settled([&](const ExploreState& s) {
            return laidOut(s) && s.maps[0].bottom - s.maps[0].top < 0.6 * kCols * kColSize;
        });
        if (zoomed.maps.isEmpty()) keepScreen("explore zoom");
        QVERIFY2(!zoomed.maps.isEmpty(), "the wheel did not zoom map 1");
        qInfo("depth window after the zoom: %s; profile: %s", qPrintable(zoomed.maps[0].window),
              qPrintable(zoomed.profileSpan));
        for (const MapPlace& m : zoomed.maps) QCOMPARE(m.window, zoomed.maps[0].window);
        const MapPlace& shown = zoomed.maps[0];
        QCOMPARE(zoomed.profileSpan, zoomed.maps[0].window.section(u' ', 2, 3));

        // The column edges in the window and the row each map's axes put
        // them at: the first row whose centre lies at or below the edge, the
        // top depth lying on the upper edge of the row above the rectangle
        // (the axes' rule).
        QList<double> edges;
        for (int c = 1; c < kCols; ++c)
            if (c * kColSize > shown.top && c * kColSize < shown.bottom) edges << double(c * kColSize);
        QVERIFY2(edges.size() >= 3, "too few column edges in the zoomed window");
        const QImage picture = Grab(explore);
        const QRegularExpression cell(QStringLiteral("^\\S+ BP, (\\S+)\u2013(\\S+) mm: 1: (\\S+) mg/l; 2: (\\S+) mg/l; 2 \u2212 1: (\\S+) mg/l$"));
        QPoint pointer = zoomAt;
        QList<int> firstPainted;
        for (int m = 0; m < 3; ++m) {
            const QRect r = zoomed.maps[m].rect;
            const int x = r.left() + r.width() / 2;
            // Band edges down the map, off its frame.
            QList<int> painted;
            for (int y = r.top() + 2; y < r.bottom() - 1; ++y)
                if (picture.pixel(x, y) != picture.pixel(x, y - 1)) painted << y;
            QList<int> expected;
            for (double d : edges)
                expected << int(std::ceil(r.top() - 1 + (d - shown.top) * r.height() / (shown.bottom - shown.top) - 0.5));
            const auto list = [](const QList<int>& l) {
                QStringList t;
                for (int v : l) t << QString::number(v);
                return t.join(u' ');
            };
            const QString rows = QStringLiteral("map %1: painted at %2, edges at %3").arg(m + 1).arg(list(painted), list(expected));
            qInfo("%s", qPrintable(rows));
            QCOMPARE(painted.size(), expected.size());
            for (int i = 0; i < painted.size(); ++i) QVERIFY2(std::abs(painted[i] - expected[i]) <= 1, qPrintable(rows));
            // Maps of one height show a depth at one height in each.
            if (m > 0 && r.height() == zoomed.maps[0].rect.height()) {
                for (int i = 0; i < painted.size(); ++i)
                    QVERIFY2(painted[i] - r.top() == firstPainted[i] - zoomed.maps[0].rect.top(), qPrintable(rows));
            }
            if (m == 0) firstPainted = painted;

            // The read-out on either side of each painted edge names the
            // cell above and the cell below it, with their values.
            for (int i = 0; i < painted.size(); ++i) {
                for (int side = 0; side < 2; ++side) {
                    const QPoint at(x, painted[i] - 1 + side);
                    if (at == pointer) STEP(xdo({QStringLiteral("mousemove"), QStringLiteral("--window"), QString::number(explore),
                                                  QString::number(at.x() + 3), QString::number(at.y())}));
                    STEP(xdo({QStringLiteral("mousemove"), QStringLiteral("--sync"), QStringLiteral("--window"),
                              QString::number(explore), QString::number(at.x()), QString::number(at.y())}));
                    pointer = at;
                    ExploreState read;
                    const bool got = WaitUntil([&] {
                        read = ReadExploreState(statePath);
                        return read.readoutAt == at;
                    });
                    QVERIFY2(got, qPrintable(QStringLiteral("no read-out for (%1, %2)").arg(at.x()).arg(at.y())));
                    const QRegularExpressionMatch match = cell.match(read.readout);
                    QVERIFY2(match.hasMatch(), qPrintable(read.readout));
                    const double top = match.captured(1).toDouble(), bottom = match.captured(2).toDouble();
                    const double edge = edges[i];
                    const QString what = QStringLiteral("map %1, edge %2 mm, pixel %3: %4")
                                             .arg(m + 1).arg(edge).arg(at.y()).arg(read.readout);
                    QVERIFY2(side == 0 ? bottom == edge : top == edge, qPrintable(what));
                    const int column = int(top / kColSize);
                    QVERIFY2(match.captured(3).toInt() == column && match.captured(4).toInt() == 3 * column &&
                                 match.captured(5).toInt() == 2 * column,
                             qPrintable(what));
                }
            }
        }
    }

    // A session saved from the Explore window ("Save session…", Ctrl+S, the
    // real save dialog), the viewer ended, then `pelorin --explore
    // SESSION.pelorin`: the Explore window shows the same maps, pixel for
    // pixel, with the same zoom, point and window size.
    void sessionReopensTheView() {
        STEP(startViewer({QStringLiteral("--explore"), QStringLiteral("site1.asg")}));
        WId explore = 0;
        QVERIFY2(WaitUntil([&] { return (explore = findExplore()) != 0; }), "--explore did not open the Explore window");
        WaitUntil([&] { return Grab(explore).width() > 900; });
        const QSize size = Grab(explore).size();
        const QPoint at(size.width() * 3 / 10, size.height() * 3 / 10);
        // The point by a click on the map, then a zoom about it.
        STEP(readoutAt(explore, at));
        const QImage unzoomed = Grab(explore);
        STEP(xdo({QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("4")}));
        QVERIFY2(WaitUntil([&] { return Grab(explore) != unzoomed; }), "the wheel did not zoom");

        const QString session = workPath(QStringLiteral("view.pelorin"));
        QFile::remove(session);
        // Ctrl+S with the focus in the window (a click on its status line).
        STEP(keysUntil(explore, QPoint(6, size.height() - 8), {{QStringLiteral("key"), QStringLiteral("ctrl+s")}},
                       [&] { return FindWindow(viewer_.processId(), QStringLiteral("Save session")) != 0; },
                       "Ctrl+S did not open the save dialog"));
        const WId dialog = waitForWindow(QStringLiteral("Save session"));
        const QPoint nameCaption(20, Grab(dialog).height() - 53);
        STEP(keysUntil(dialog, nameCaption,
                       {{QStringLiteral("key"), QStringLiteral("ctrl+a")},
                        {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("5"), session},
                        {QStringLiteral("key"), QStringLiteral("Return")}},
                       [&] { return QFile::exists(session); }, "the session was not saved"));
        // The maps: the upper left of the window, below the controls and
        // beside the profile pane.
        const QRect maps(0, size.height() * 15 / 100, size.width() * 65 / 100, size.height() * 45 / 100);
        QImage before;
        QVERIFY(WaitUntil([&] {
            const QImage now = Crop(Grab(explore), maps);
            const bool steady = now == before;
            before = now;
            return steady && FindWindow(viewer_.processId(), QStringLiteral("Save session")) == 0;
        }));
        stopViewer();

        STEP(startViewer({QStringLiteral("--explore"), session}));
        QVERIFY2(WaitUntil([&] { return (explore = findExplore()) != 0; }),
                 "--explore SESSION.pelorin did not open the Explore window");
        QVERIFY2(WaitUntil([&] { return Grab(explore).size() == size; }), "the window's size was not restored");
        QString difference;
        const bool same = WaitUntil([&] {
            difference = ImageDifference(Crop(Grab(explore), maps), before);
            return difference.isEmpty();
        });
        if (!same) {
            keepScreen("session maps");
            before.save(QDir::temp().filePath(QStringLiteral("pelorin-e2e-session-saved.png")));
            Grab(explore).save(QDir::temp().filePath(QStringLiteral("pelorin-e2e-session-opened.png")));
        }
        QVERIFY2(same, qPrintable(QStringLiteral("the reopened session's maps differ: ") + difference));
    }

    // A file named on the command line is selected as the dialog selects it.
    void fileOnCommandLine() {
        if (dialogPathShot_.isNull()) QSKIP("needs the dialog path's picture");
        STEP(startViewer({QStringLiteral("site1.asg")}));
        STEP(chooseGreyScale());
        STEP(clickUntil("Show Kiv graphs", [&] { return ImageDifference(shot(), dialogPathShot_).isEmpty(); },
                        "the window differs from the one of the dialog path"));
    }
};

int main(int argc, char* argv[]) {
    VirtualDisplay display;
    if (!display.name().isEmpty()) {
        qputenv("DISPLAY", display.name());
        qputenv("QT_QPA_PLATFORM", "xcb");
    } else {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    TestDesktop test(!display.name().isEmpty());
    return QTest::qExec(&test, argc, argv);
}

#include "tst_desktop.moc"
