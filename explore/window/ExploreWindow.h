#pragma once

#include "core/ClimateFile.h"
#include "core/ProgramState.h"
#include "explore/ColorRanges.h"
#include "explore/plot/LinePlots.h"
#include "explore/plot/MapPlot.h"
#include "explore/plot/ExploreView.h"
#include "explore/plot/ExploreSession.h"
#include "explore/plot/MapSource.h"
#include "explore/plot/ViewZoom.h"
#include "explore/window/ExportDialog.h"

#include <QPoint>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QBoxLayout;
class QCheckBox;
class QComboBox;
class QCustomPlot;
class QLabel;
class QLineEdit;
class QMouseEvent;
class QPushButton;
class QRubberBand;
class QWheelEvent;

namespace pelorin {

// The Explore window: data set 1, data set 2 below it and with two sets
// their difference, all at one time and depth window, each at the data's own resolution, with
// colour controls, zoom and pan and an exact read-out of the cell under the
// pointer. A click on a map (or the pointer moved with Shift held) sets the
// point: the pane beside the maps shows the depth profile of every data set
// at its year through the maps' depth windows, the pane below them the time
// series at its depth through the shown time window; up to kMaxPins of each
// can be pinned. It is not modal and changes nothing in the main window
// unless "Apply to main window" is pressed.
class ExploreWindow : public QWidget {
    Q_OBJECT

public:
    // `apply` sets the main window's time window (old, young years BP) and
    // the bottom of its depth window (mm); false when it refused them.
    using ApplyToMain = std::function<bool(double old, double young, double bottom)>;

    // `classes` colours the "classes" map (the main window's legend).
    ExploreWindow(std::vector<std::unique_ptr<MapSource>> sets, std::unique_ptr<MapSource> difference,
                  ColorMap classes, ApplyToMain apply, QWidget* parent = nullptr);
    ~ExploreWindow() override;

    QCustomPlot* plot() const { return plot_; }
    int mapCount() const { return static_cast<int>(maps_.size()); }
    const MapPlot& map(int i) const { return *maps_[i]; }
    const Views& views() const { return view_->views(); }
    const ExploreView& viewState() const { return *view_; }
    const ColorSettings& colourSettings() const { return colours_; }
    QString statusText() const;
    // Where the window's messages go: a message box unless a test or the
    // caller takes them.
    void setMessageSink(std::function<void(const std::string&)> sink) { messages_ = std::move(sink); }

    void setColourKind(ColorMapKind kind);
    void setSharedRange(bool shared);
    void setMissingColour(QRgb colour);
    // The limits of one set's colours (set 1 or 2; nothing: the data's);
    // with a shared range set 1's limits count for both.
    void setColourLimits(int set, std::optional<double> low, std::optional<double> high);
    // The 2nd to 98th percentile of the values shown, per set or shared.
    void robustRange();
    // Shows this window on every map, kept inside the data; the shown one
    // goes into the history.
    void showView(const ViewWindow& window);
    void showViews(const Views& views) { showView(views.front()); }
    void zoomAbout(int map, double year, double depth, double factor);
    // A wheel turn over a map at a time (notches of one gesture make one
    // Back step).
    void wheelAt(int map, QPointF pixel, double notches, ExploreView::Clock::time_point now);
    void home();
    void back();
    bool applyToMainWindow();
    // Runs a step of the view at the window's boundary: an error is shown
    // (memory that ran out as "Out of memory") and the view stays as it was.
    bool guarded(const std::function<void()>& step);
    // `changed` tells whether the files shown changed since they were read;
    // `reread` reads them again (a new window in this one's place). The
    // check runs when the window is activated and before Apply.
    using InputsChanged = std::function<bool()>;
    void setInputsCheck(InputsChanged changed, std::function<void()> reread);
    bool inputsChanged() const;
    // Checks the inputs now: false when they changed (the user was asked
    // whether to read them again).
    bool checkInputs();
    // Where the window's yes/no questions go: a question box unless a test
    // answers them.
    void setQuestionSink(std::function<bool(const std::string&)> ask) { ask_ = std::move(ask); }
    // Writes the shown maps as PDF, SVG or PNG, chosen by the name's ending,
    // with every cell of the shown windows in the image of its map.
    // PNG at `scale` device pixels per logical pixel.
    void exportTo(const QString& path, QSize size, int scale = 1);

    // The map whose axes lie under a pixel of the plot, or -1.
    int mapAt(QPointF pixel) const;

    // The point the panes show (year BP, depth mm), marked on every map. A
    // click or Shift sets it to the year and middle depth of the cell under
    // the pointer.
    void setPoint(double year, double depth);
    std::optional<std::pair<double, double>> point() const { return view_->point(); }

    QCustomPlot* profileWidget() const { return profile_.plot; }
    QCustomPlot* seriesWidget() const { return series_.plot; }
    const LinePlot& profilePlot() const { return *profile_.lines; }
    const LinePlot& seriesPlot() const { return *series_.lines; }
    QString profileReadout() const;
    QString seriesReadout() const;

    // Pins the point's profile (its year) or series (its depth); false when
    // there is no point or kMaxPins are pinned already.
    bool pinProfile();
    bool pinSeries();
    void clearProfilePins();
    void clearSeriesPins();
    const std::vector<double>& profilePins() const { return view_->profilePins(); }
    const std::vector<double>& seriesPins() const { return view_->seriesPins(); }
    // The mean profile over the shown time window and its min-max envelope.
    void setStatisticsShown(bool shown);

    // The climate periods the profile's title names.
    void setClimatePeriods(std::vector<ClimateRecord> records);

    // The point's profile and series as the command's --profile and
    // --series print them (the profile through the first map's depth
    // window, the series through the shown time window); empty without a
    // point. Throws PelorinError as the queries do.
    std::string profileCsv() const;
    std::string seriesCsv() const;
    // Writes a pane: CSV (the texts above) or PDF, SVG or PNG, chosen by
    // the name's ending.
    void exportProfile(const QString& path, QSize size, int scale = 1);
    void exportSeries(const QString& path, QSize size, int scale = 1);

    // The data files the window shows, as they were opened: the command,
    // the record of an export and a session name them.
    void setInputFiles(std::vector<std::string> files) { inputFiles_ = std::move(files); }
    const std::vector<std::string>& inputFiles() const { return inputFiles_; }
    // The arguments of the pelorin-render command that draws the maps as
    // the window shows them, in `format` (png, pdf or svg) at `size` (and a
    // PNG at `scale`); nothing and why not in `why` when no command can.
    std::optional<std::vector<std::string>> viewCommand(std::string* why, const std::string& format = "png",
                                                        std::optional<QSize> size = {}, int scale = 1) const;
    // "Copy command": the command of the view, shell-quoted, on the
    // clipboard; false (the window says why) when no command draws the view.
    bool copyCommand();
    // The record an export carries: the program, its version, `arguments`,
    // the inputs with their digests, the time of making.
    FileMetadata exportMetadata(const std::vector<std::string>& arguments) const;

    // The session: what the window shows, and that again from a session.
    ExploreSession session() const;
    void applySession(const ExploreSession& session);
    // "Save session…": writes the session, remembered among the recent ones.
    void saveSession(const QString& path);
    // The recent sessions, newest first.
    static QStringList recentSessions();
    static void rememberSession(const QString& path);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void buildControls();
    // "Copy command", "Save session…", "Open session…" and the recent sessions.
    void buildSessionControls(QBoxLayout* bar);
    // The pane's arguments: --plot profile or series at the point and pins.
    std::optional<std::vector<std::string>> paneCommand(bool profile, const std::string& format, QSize size,
                                                        int scale) const;
    void openSessionAsked(const QString& path);
    void applyColours();
    // The data sets the maps show, set 1 first.
    std::vector<const ExploreDataSet*> shownSets() const;
    void refill();
    // Draws the view state: images, axes, panes.
    void showState();
    // The series pane's plot rectangle under the maps' (same x for a year).
    void alignSeries();
    void message(const std::string& text);
    // Reads a number field: false (the user told, the field reset) when its
    // text is not a number.
    bool readNumber(QLineEdit* field, std::optional<double>& value, bool emptyAllowed);
    // The read-out of the cell of each data set at a year and depth.
    QString readoutAt(double year, double depth) const;
    void updateReadout(QPointF pixel);

    struct Pane {
        QCustomPlot* plot = nullptr;
        std::unique_ptr<LinePlot> lines;
        QLabel* readout = nullptr;
        QPushButton* pin = nullptr;
        QPushButton* clear = nullptr;
    };
    QWidget* buildPane(Pane& pane, LineKind kind);
    void setPointAt(int map, QPointF pixel);
    void updatePanes();
    void updatePaneButtons();
    void updatePaneReadout(const Pane& pane, QPointF pixel);
    void exportPane(const Pane& pane, const QString& path, QSize size, int scale = 1);
    // The export dialog's size and resolution, or nothing when cancelled.
    std::optional<ExportSize> askExportSize(const QString& path, QSize onScreen);
    const WindowStatsIndex& statsIndexOf(int set);

    void plotWheel(QWheelEvent* event);
    void plotPress(QMouseEvent* event);
    void plotMove(QMouseEvent* event);
    void plotRelease(QMouseEvent* event);

    std::vector<std::unique_ptr<MapSource>> sources_;  // sets, then the difference
    int setCount_ = 0;
    ApplyToMain apply_;
    std::vector<std::unique_ptr<MapPlot>> maps_;
    std::unique_ptr<ExploreView> view_;
    ColorSettings colours_ = {.shared = true};
    Argb missingColor_ = kDefaultMissingColor;
    ColorMap classes_;
    std::function<void(const std::string&)> messages_;
    InputsChanged inputsChanged_;
    std::function<void()> reread_;
    std::function<bool(const std::string&)> ask_;
    bool asking_ = false;

    QCustomPlot* plot_ = nullptr;
    QComboBox* colourMap_ = nullptr;
    QLineEdit* centre_ = nullptr;
    QLineEdit* low_[2] = {nullptr, nullptr};
    QLineEdit* high_[2] = {nullptr, nullptr};
    QCheckBox* log_ = nullptr;
    QCheckBox* sharedBox_ = nullptr;
    QPushButton* missingButton_ = nullptr;
    QLabel* status_ = nullptr;
    QLabel* lastReadout_ = nullptr;  // the read-out Ctrl+C copies
    QRubberBand* band_ = nullptr;

    std::shared_ptr<const ExploreData> data_;
    // The window statistics' block sums of each data set, made when first asked.
    std::vector<WindowStatsIndex> statsIndex_;
    std::vector<ClimateRecord> climate_;
    Pane profile_, series_;
    QCheckBox* statistics_ = nullptr;

    enum class Drag { None, Pan, Rect };
    Drag drag_ = Drag::None;
    int dragMap_ = -1;
    QPointF dragStart_;
    std::pair<double, double> dragScale_;  // years and mm per pixel at the pan's start
    bool panning_ = false;  // a left press becomes a pan once it has moved
    std::vector<std::string> inputFiles_;
};

// The Explore window of the data files the state names (after their scan),
// with the main window's legend classes as the "classes" colour map.
// The window checks the files' identities as they were before reading and
// calls `reopen` when the user asks to read them again.
ExploreWindow* OpenExploreWindow(const ProgramState& state, bool twoSets, ExploreWindow::ApplyToMain apply,
                                 QWidget* parent = nullptr, std::function<void()> reopen = {});
// The Explore window of data files named by path (one, or two for a
// comparison), with no main window behind it.
ExploreWindow* OpenExploreFiles(const std::vector<std::string>& paths, QWidget* parent = nullptr);
// The Explore window of a session file: its data files found (beside the
// session file first), the view as saved. `warn` is told of each data file
// that changed since. Throws PelorinError naming what is wrong (a session
// that cannot be read, a data file found nowhere).
ExploreWindow* OpenExploreSession(const std::string& path, QWidget* parent,
                                  const std::function<void(const std::string&)>& warn);
// Whether an open window shows the files the state names, as they were read.
bool ShowsSameInputs(const ExploreWindow& window, const ProgramState& state, bool twoSets);

}  // namespace pelorin
