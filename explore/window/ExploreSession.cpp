// The Explore window's command, the record its exports carry, and its
// sessions: saved, opened, remembered.
#include "explore/window/ExploreWindow.h"
#include "explore/window/ExploreFiles.h"

#include "core/DataFile.h"
#include "core/NumberText.h"
#include "core/PelorinError.h"
#include "core/Provenance.h"
#include "explore/ViewCommand.h"
#include "picture/QtText.h"
#include "picture/RecordMetadata.h"

#include <qcustomplot.h>

#include <QAction>
#include <QBoxLayout>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QSplitter>
#include <QEvent>

#include <array>


namespace pelorin {

namespace {

// The export record and the copied command line both take the program's name from here, so the two
// agree.
constexpr const char* kProgram = "pelorin-render";
// The list is kept newest first, so going over this number drops the paths saved or opened longest
// ago.
constexpr int kRecentSessions = 8;
const QString kRecentKey = QStringLiteral("explore/recentSessions");
const QString kSessionFilter = QStringLiteral("Pelorin session (*.pelorin)");

// A new object for each use, built in the return statement because a QSettings cannot be copied.
// Both names are given here, so the place of the settings does not depend on what the application
// object is called.
QSettings Settings() { return QSettings(QStringLiteral("Pelorin"), QStringLiteral("Pelorin")); }

// The splitter of the maps and series beside the profile, then that of the
// maps above the series.
std::array<QSplitter*, 2> Splitters(const QWidget& window) {
    // A slot stays null when no splitter of its orientation is found; of several with one
    // orientation the last one found stays.
    std::array<QSplitter*, 2> found{};
    // findChildren() searches the whole tree of children, which is needed because the vertical
    // splitter lies inside the horizontal one.
    for (QSplitter* s : window.findChildren<QSplitter*>())
        found[s->orientation() == Qt::Horizontal ? 0 : 1] = s;
    return found;
}

// The sizes of a splitter's panes as saved, set once the splitter has the
// room they took (a splitter shares out every change of its size by its own
// rounding, so sizes set before the window's last layout would not last).
class PaneSizes : public QObject {
public:
    // The splitter becomes the parent, so it deletes this object with itself if the saved sizes
    // never fit. The filter goes in before the first apply(), because an apply() that succeeds
    // takes it out again.
    PaneSizes(QSplitter& splitter, QList<int> sizes) : QObject(&splitter), splitter_(splitter), sizes_(std::move(sizes)) {
        splitter.installEventFilter(this);
        apply();
    }

    bool eventFilter(QObject*, QEvent* event) override {
        // A filter sees the event before the splitter does, when the panes still have their old
        // sizes. The queued call runs after the splitter has shared out the new room.
        if (event->type() == QEvent::Resize)
            QMetaObject::invokeMethod(this, [this] { apply(); }, Qt::QueuedConnection);
        // False lets the splitter handle the event as usual.
        return false;
    }

private:
    // Works once: the sizes are set at the first moment the panes add up to the saved total, and
    // the object then retires, so later moves of the handle by the user stand. Saved sizes of 900
    // and 400 wait while the panes hold 800 and 300, and are set when they hold 975 and 325, which
    // also make 1300.
    void apply() {
        const QList<int> now = splitter_.sizes();
        if (now.size() != sizes_.size() || Sum(now) != Sum(sizes_)) return;
        splitter_.setSizes(sizes_);
        splitter_.removeEventFilter(this);
        // Not a plain delete, since apply() runs inside this object's own constructor or its
        // queued call.
        deleteLater();
    }
    static int Sum(const QList<int>& sizes) {
        int sum = 0;
        for (int s : sizes) sum += s;
        return sum;
    }

    QSplitter& splitter_;
    QList<int> sizes_;
};

// The form "a:b" that both window options in paneCommand() take.
std::string PairText(double a, double b) { return ShortestText(a) + ":" + ShortestText(b); }

// The data files after the options; "--" before them when one is named
// like an option.
void AppendFiles(std::vector<std::string>& args, const std::vector<std::string>& files) {
    // One such name is enough: "a.csv" and "-b.csv" become "--", "a.csv", "-b.csv", with the files
    // in their given order.
    bool dashed = false;
    for (const std::string& f : files) dashed = dashed || f.starts_with('-');
    if (dashed) args.push_back("--");
    args.insert(args.end(), files.begin(), files.end());
}

}  // namespace

// Collects the view and colour settings and lets ViewCommandArguments() turn them into arguments.
// An empty result means that no command draws this view, with the reason in why unless that is
// null. copyCommand() shows the reason; exportTo() goes on and records no arguments.
std::optional<std::vector<std::string>> ExploreWindow::viewCommand(std::string* why, const std::string& format,
                                                                   std::optional<QSize> size, int scale) const {
    const auto refuse = [why](std::string text) -> std::optional<std::vector<std::string>> {
        if (why) *why = std::move(text);
        return std::nullopt;
    };
    if (dataFiles_.empty()) return refuse("The window does not know the files it shows.");
    if (colors_.kind == ColorMapKind::Classes)
        return refuse("No pelorin-render command draws this view: its plots do not take the legend classes' colours. "
                      "Choose another colour map to copy the command.");
    ViewCommandSettings v;
    v.dataFiles = dataFiles_;
    v.window = view_->shown();
    v.colorMap = colors_.kind;
    v.logScale = colors_.log;
    // The window keeps a centre for every colour map, but it is passed on just for the diverging
    // one.
    if (colors_.kind == ColorMapKind::Diverging) v.center = colors_.center;
    // With one data set there is nothing to share, so the flag is dropped whatever the settings
    // hold.
    v.sharedRange = colors_.shared && setCount_ > 1;
    v.robust = colors_.robust;
    v.wholeView = setCount_ > 1;
    v.format = format;
    if (size) v.size = std::pair{size->width(), size->height()};
    v.scale = scale;
    // A range set here goes before the typed limits, which are looked at below just when it is
    // empty.
    v.range = colors_.range;
    // Typed limits become the command's one range where they are one range.
    const int sets = colors_.shared ? 1 : setCount_;
    bool anyLimit = false;
    for (int i = 0; i < setCount_; ++i) anyLimit = anyLimit || colors_.low[i] || colors_.high[i];
    if (anyLimit && !v.range) {
        const auto& low = colors_.low;
        const auto& high = colors_.high;
        // Limits of 0 and 5 for both sets pass as the one range 0 to 5. A set with 1 and 5 beside
        // them is refused, and so is a first set with a minimum but no maximum. With a shared
        // range the loop has no second set to compare.
        bool one = low[0] && high[0];
        for (int i = 1; i < sets; ++i) one = one && low[i] == low[0] && high[i] == high[0];
        if (!one)
            return refuse("No pelorin-render command draws this view: its colour limits are not one range of both "
                          "ends for every map. Type both limits (the same for both data sets) to copy the command.");
        v.range = ValueRange{*low[0], *high[0]};
    }
    std::optional<std::vector<std::string>> args = ViewCommandArguments(v);
    if (!args) return refuse("No pelorin-render command draws this view.");
    return args;
}

// The arguments that draw one pane, or nothing when the files are unknown or no point is chosen;
// exportPane() then records an empty list.
std::optional<std::vector<std::string>> ExploreWindow::paneCommand(bool profile, const std::string& format,
                                                                   QSize size, int scale) const {
    const auto& point = view_->point();
    if (dataFiles_.empty() || !point) return std::nullopt;
    const ViewWindow& shown = view_->shown();
    std::vector<std::string> args{"--format", format, "--plot", profile ? "profile" : "series"};
    // The window's depths for a profile, its years for a series.
    if (profile)
        args.insert(args.end(), {"--depth-window", PairText(shown.top, shown.bottom)});
    else
        args.insert(args.end(), {"--time-window", PairText(shown.older, shown.younger)});
    // The point is a year and a depth: a profile is drawn at its year, a series at its depth. The
    // point's own line comes first and the pins follow.
    std::vector<double> where{profile ? point->first : point->second};
    for (double pin : profile ? profilePins() : seriesPins()) where.push_back(pin);
    // The option is repeated for each line, so a point at 1950 with a pin at 1900 gives two
    // --profile options in that order.
    for (double w : where) args.insert(args.end(), {profile ? "--profile" : "--series", ShortestText(w)});
    args.insert(args.end(), {"--size", std::to_string(size.width()) + "x" + std::to_string(size.height())});
    if (scale != 1) args.insert(args.end(), {"--scale", std::to_string(scale)});
    AppendFiles(args, dataFiles_);
    return args;
}

// Callers pass an empty list when no command draws the picture; the program, version and inputs
// are still handed to the record.
FileMetadata ExploreWindow::exportMetadata(const std::vector<std::string>& arguments) const {
    return MetadataOfRecord(MakeProvenance(kProgram, PELORIN_VERSION, arguments, recordedInputs()));
}

// Returns false, with the reason shown and the clipboard left as it was, when the view has no
// command.
bool ExploreWindow::copyCommand() {
    std::string why;
    // The size is that of the maps on the screen, so the command asks for a picture of the same
    // proportions.
    const auto args = viewCommand(&why, "png", plot_->size());
    if (!args) {
        message(why);
        return false;
    }
    ProvenanceRecord record;
    record.program = kProgram;
    record.arguments = *args;
    QGuiApplication::clipboard()->setText(FromUtf8(ProvenanceCommandLine(record)));
    // viewCommand() passes no missing colour on, so the text says so when the user has chosen one.
    status_->setText(missingColor_ == kDefaultMissingColor
                         ? QStringLiteral("The command of this view is on the clipboard.")
                         : QStringLiteral("The command of this view is on the clipboard (it draws missing cells in "
                                          "its own grey)."));
    return true;
}

// Takes down the state that applySession() puts back; a field added to one needs its counterpart
// in the other.
ExploreSession ExploreWindow::session() const {
    ExploreSession s;
    for (const std::string& file : dataFiles_) s.inputs.push_back(DescribeInput(file));
    s.window = view_->shown();
    s.colorMap = colors_.kind;
    s.sharedRange = colors_.shared;
    s.logScale = colors_.log;
    s.center = colors_.center;
    s.low = colors_.low;
    s.high = colors_.high;
    s.missingColor = missingColor_;
    s.point = view_->point();
    s.profilePins = profilePins();
    s.seriesPins = seriesPins();
    s.statistics = statistics_->isChecked();
    // geometry() leaves out the window's frame, as the setGeometry() in applySession() expects.
    const QRect g = geometry();
    s.geometry = std::array<int, 4>{g.x(), g.y(), g.width(), g.height()};
    for (const QSplitter* splitter : Splitters(*this))
        for (int size : splitter->sizes()) s.paneSizes.push_back(size);
    // Two splitters with two panes each give four sizes: maps and series, profile, then maps,
    // series. A different count could not be matched to the panes again, so none are kept.
    if (s.paneSizes.size() != 4) s.paneSizes.clear();
    return s;
}

// Sets the controls silently, then the view and its point, and draws once at the end. A failure on
// the way leaves the window half restored, which is why OpenExploreSession() deletes it then.
void ExploreWindow::applySession(const ExploreSession& s) {
    if (s.geometry) {
        const auto& g = *s.geometry;
        setGeometry(g[0], g[1], g[2], g[3]);
    }
    // Otherwise each control set below would run its handler and draw with half of the session
    // applied. The edit boxes need no such block, since setText() does not emit editingFinished.
    for (QWidget* w : std::initializer_list<QWidget*>{log_, sharedBox_, colorMap_, statistics_}) w->blockSignals(true);
    // Without the main window's legend the classes' map has no colours.
    colors_.kind = s.colorMap == ColorMapKind::Classes && classes_.kind() != ColorMapKind::Classes
                        ? ColorMapKind::Viridis
                        : s.colorMap;
    // findText() gives -1 for a name that is not in the list; the first entry is selected then.
    colorMap_->setCurrentIndex(std::max(0, colorMap_->findText(FromUtf8(std::string(ColorMapName(colors_.kind))))));
    colors_.shared = s.sharedRange;
    sharedBox_->setChecked(s.sharedRange);
    colors_.log = s.logScale;
    log_->setChecked(s.logScale);
    colors_.center = s.center;
    center_->setText(TickText(s.center));
    // readNumber() puts this text back after a bad entry, so it has to follow the restored centre.
    center_->setProperty("pelorinLastNumber", center_->text());
    statistics_->setChecked(s.statistics);
    for (QWidget* w : std::initializer_list<QWidget*>{log_, sharedBox_, colorMap_, statistics_}) w->blockSignals(false);
    // Makes the colour opaque whatever alpha was saved: 0x00808080 becomes 0xFF808080.
    missingColor_ = s.missingColor | 0xFF000000u;
    // A window with one data set has no second pair of fields, but its limits are still kept in
    // the settings.
    for (int i = 0; i < 2; ++i) {
        colors_.low[i] = s.low[i];
        colors_.high[i] = s.high[i];
        const auto text = [](std::optional<double> v) { return v ? TickText(*v) : QString(); };
        if (low_[i]) low_[i]->setText(text(s.low[i]));
        if (high_[i]) high_[i]->setText(text(s.high[i]));
    }
    if (s.paneSizes.size() == 4) {
        const std::array<QSplitter*, 2> splitters = Splitters(*this);
        for (std::size_t i = 0; i < 2; ++i)
            if (splitters[i]) new PaneSizes(*splitters[i], {s.paneSizes[2 * i], s.paneSizes[2 * i + 1]});
    }
    view_->show(s.window);
    view_->restorePoint(s.point, s.profilePins, s.seriesPins);
    // As a click leaves them: no hint, no read-out of another point.
    if (s.point) {
        profile_.readout->clear();
        series_.readout->clear();
    }
    // After the view, because the colour ranges are computed from the shown windows.
    applyColors();
    showState();
}

// The path is remembered after the write, so a write that throws adds nothing to the list.
void ExploreWindow::saveSession(const QString& path) {
    WriteExploreSession(session(), ToFileName(path));
    rememberSession(path);
}

QStringList ExploreWindow::recentSessions() { return Settings().value(kRecentKey).toStringList(); }

// Removing the path first moves a known session to the top instead of listing it twice: a, b, c
// becomes c, a, b when c is used again. Absolute paths keep their meaning when the working
// directory changes.
void ExploreWindow::rememberSession(const QString& path) {
    QStringList recent = recentSessions();
    const QString absolute = QFileInfo(path).absoluteFilePath();
    recent.removeAll(absolute);
    recent.prepend(absolute);
    while (recent.size() > kRecentSessions) recent.removeLast();
    Settings().setValue(kRecentKey, recent);
}

void ExploreWindow::openSessionAsked(const QString& path) {
    // Stays null when the step throws; guarded() has shown the error by then and this window stays
    // open.
    ExploreWindow* opened = nullptr;
    std::vector<std::string> warnings;
    guarded([&] {
        // The new window gets this window's parent, not this window itself, or it would be
        // destroyed along with it below.
        opened = OpenExploreSession(ToFileName(path), parentWidget(),
                                    [&](const std::string& text) { warnings.push_back(text); });
    });
    if (!opened) return;
    rememberSession(path);
    opened->setMessageSink(messages_);
    opened->show();
    opened->raise();
    opened->activateWindow();
    // Held back until now so that the new window has its message sink and is visible when it
    // reports them.
    for (const std::string& w : warnings) opened->message(w);
    // Last, because the window is set to be deleted on closing.
    close();
}

void ExploreWindow::buildSessionControls(QMenu* menu) {
    QAction* copy = menu->addAction(QStringLiteral("Copy command"));
    copy->setObjectName(QStringLiteral("copyCommand"));
    copy->setToolTip(QStringLiteral("The pelorin-render command that draws these maps, to paste into a shell"));
    menu->addSeparator();
    // Ctrl+S saves from anywhere in the window.
    QAction* save = menu->addAction(QStringLiteral("Save session\u2026"));
    save->setObjectName(QStringLiteral("saveSession"));
    save->setShortcut(QKeySequence::Save);
    save->setShortcutContext(Qt::WindowShortcut);
    // Adding the action to the window as well ties the shortcut to the window, not just to the
    // menu that lists it.
    addAction(save);
    QAction* open = menu->addAction(QStringLiteral("Open session\u2026"));
    open->setObjectName(QStringLiteral("openSession"));
    QMenu* recent = menu->addMenu(QStringLiteral("Recent sessions"));
    recent->setObjectName(QStringLiteral("recentSessions"));

    connect(copy, &QAction::triggered, this, [this] { guarded([&] { copyCommand(); }); });
    connect(save, &QAction::triggered, this, [this] {
        QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Save session"), QString(), kSessionFilter);
        if (path.isEmpty()) return;
        // "run" becomes "run.pelorin", while a name that has a suffix already, such as "run.txt",
        // is kept as typed.
        if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".pelorin");
        guarded([&] { saveSession(path); });
    });
    connect(open, &QAction::triggered, this, [this] {
        const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Open session"), QString(),
                                                          kSessionFilter + QStringLiteral(";;All files (*)"));
        if (!path.isEmpty()) openSessionAsked(path);
    });
    connect(recent, &QMenu::aboutToShow, this, [this, recent] {
        // The menu is filled anew each time it opens, so it also lists sessions remembered since
        // the last time.
        recent->clear();
        const QStringList sessions = recentSessions();
        if (sessions.isEmpty()) recent->addAction(QStringLiteral("(none yet)"))->setEnabled(false);
        for (const QString& path : sessions)
            recent->addAction(path, this, [this, path] { openSessionAsked(path); });
    });
}

// Throws when a step fails and returns a window with the whole session applied otherwise. The
// caller shows it.
ExploreWindow* OpenExploreSession(const std::string& path, QWidget* parent,
                                  const std::function<void(const std::string&)>& warn) {
    const ExploreSession session = ReadExploreSession(path);
    const SessionInputs inputs = LocateSessionInputs(session, path);
    // The one call that reads the data files: every format the window reads.
    ExploreWindow* window = OpenExploreOnFiles(inputs.paths, {}, {}, parent);
    // Until this function returns, nobody else knows the new window, so it must be deleted here
    // before the error goes on.
    try {
        window->applySession(session);
    } catch (...) {
        delete window;
        throw;
    }
    // Warnings go out after the session is applied, so a failed opening reports its error alone.
    // An empty warn drops them.
    if (warn)
        for (const std::string& w : inputs.warnings) warn(w);
    return window;
}

}  // namespace pelorin
