#pragma once

#include "core/ClimateFile.h"
#include "core/ProgramState.h"
#include "explore/AnalysisSettings.h"
#include "explore/ColorRanges.h"
#include "explore/plot/LinePlots.h"
#include "explore/plot/MapPlot.h"
#include "explore/plot/ExploreView.h"
#include "explore/plot/IsolineLayer.h"
#include "explore/plot/ExploreSession.h"
#include "explore/plot/MapSource.h"
#include "explore/plot/ViewZoom.h"
#include "explore/window/ExportDialog.h"
#include "sources/DataSource.h"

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
class QMenu;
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
    const ColorSettings& colorSettings() const { return colors_; }
    QString statusText() const;
    // With two data sets: where each set's rows and columns lie in the view.
    QString placementText() const;
    // Where the window's messages go: a message box unless a test or the
    // caller takes them.
    void setMessageSink(std::function<void(const std::string&)> sink) { messages_ = std::move(sink); }

    void setColorKind(ColorMapKind kind);
    void setSharedRange(bool shared);
    void setMissingColor(QRgb colour);
    // The limits of one set's colours (set 1 or 2; nothing: the data's);
    // with a shared range set 1's limits count for both.
    void setColorLimits(int set, std::optional<double> low, std::optional<double> high);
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

    // The files the window shows and the reader options they were read
    // with; none for data made in memory.
    void setDataFiles(std::vector<std::string> paths, SourceOptions options);
    const std::vector<std::string>& dataFiles() const { return dataFiles_; }
    const SourceOptions& sourceOptions() const { return sourceOptions_; }
    // A new window on one or two files of any format in this one's place
    // (its size, position and sinks), `apply` its Apply; this one closes.
    // An error goes to this window's messages and leaves it as it was.
    // Returns the new window, or nullptr.
    ExploreWindow* openFiles(const std::vector<std::string>& paths, const SourceOptions& options,
                             ApplyToMain apply = {});

    // Where the window asks for file names: the files to open (one or two)
    // or the name to export the data to; a file dialog unless a test
    // answers. Nothing chosen: cancelled.
    enum class FileQuestion { OpenData, ExportData };
    using FileChooser = std::function<std::vector<std::string>(FileQuestion)>;
    void setFileChooser(FileChooser choose) { chooser_ = std::move(choose); }
    // "Open...": the files asked for, in a new window in this one's place.
    void openAsked();
    // Writes the shown time and depth window of each data set as the name
    // says: NetCDF (.nc) or CSV (.csv, one data set), the bytes
    // `pelorin-render --export` writes with the same windows (ExportCommand),
    // with the record of that command. Throws PelorinError.
    void exportData(const std::string& path);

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

    // ---- The analyses (ExploreAnalyses.cpp) ----

    // The lines where the field equals each value, labelled, over every map
    // and the difference map through the windows they show; none for an
    // empty list.
    void setIsolines(std::vector<double> values);
    const std::vector<double>& isolineValues() const { return isolines_; }
    // The values the maps and panes show: the data's own, or their anomalies.
    const ExploreData& shownData() const { return *data_; }
    // The lines drawn on map `map` (nullptr before any).
    const IsolineLayer* isolineLayer(int map) const;
    const std::vector<IsolinePath>& isolinePaths(int map) const;

    // Every value shown (maps, read-outs, profiles, series, crossing depths,
    // isolines, tables) as its anomaly vs the mean of its depth column over
    // the period; nothing: the values themselves. The maps turn diverging
    // about 0 (the colours return when the anomaly is turned off). Throws
    // PelorinError (refused) when the period lies outside the data or runs
    // backwards, the view left as it was.
    void setAnomaly(std::optional<YearPeriod> period);
    const std::optional<YearPeriod>& anomaly() const { return anomaly_; }
    // The texts typed for OLD and YOUNG, or nothing when cancelled: the
    // dialog unless a test answers.
    using AnomalyAsk = std::function<std::optional<std::pair<std::string, std::string>>(const YearPeriod& shown)>;
    void setAnomalyAsk(AnomalyAsk ask) { askAnomaly_ = std::move(ask); }
    // "Anomaly vs years…": asks for the period and shows it; what is refused
    // is told and changes nothing.
    void askAnomaly();

    // The running mean over `years` that smooths the series pane's lines
    // and the crossing depths (not the profiles); nothing: none. Throws
    // PelorinError (refused) for years <= 0.
    void setRunningMean(std::optional<double> years);
    std::optional<double> runningMean() const { return runningMean_; }
    // The shallowest and deepest depth per year where each data set crosses
    // `v`, through the shown time window, on the series pane's depth axis.
    void setCrossingValue(std::optional<double> v);
    std::optional<double> crossingValue() const { return crossing_; }
    // As the command's --crossing prints it for the series pane's windows;
    // empty without a value.
    std::string crossingCsv() const;
    // The window's mean and min-max of each depth, as --window-stats prints
    // it for the shown windows.
    std::string windowStatsCsv() const;
    void exportCrossing(const QString& path);
    void exportWindowStats(const QString& path);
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
    // "Copy command", "Save session…", "Open session…" and the recent
    // sessions, in the File menu.
    void buildSessionControls(QMenu* file);
    // The pane's arguments: --plot profile or series at the point and pins.
    std::optional<std::vector<std::string>> paneCommand(bool profile, const std::string& format, QSize size,
                                                        int scale) const;
    void openSessionAsked(const QString& path);
    void applyColors();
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

    // The analyses' controls: a row under the colour controls.
    void buildAnalysisControls(QBoxLayout* layout);
    // Writes a table through a temporary file renamed on success.
    static void writeTable(const QString& path, const std::string& text);
    QPushButton* windowStatsButton(QWidget* box);
    // Reads a field of numbers: false (the user told, the field reset to
    // what it showed) when a piece is not a number or `apply` refused it.
    bool readAnalysisField(QLineEdit* field, const std::function<void(const ValueList&)>& apply,
                           const QString& shown);
    void drawIsolines();
    // The maps and panes of other data (the data's own or their anomalies).
    void showData(std::shared_ptr<const ExploreData> data, std::vector<std::unique_ptr<MapSource>> sources);
    void showColorControls();
    // The series pane's lines of one depth (smoothed when asked) and the
    // crossing depths' lines; the titles the settings add.
    std::vector<PlotLine> seriesLinesAt(double depth, int slot) const;
    std::vector<PlotLine> crossingLines() const;
    QString profileTitle() const;
    QString seriesTitle() const;

    // With PELORIN_EXPLORE_STATE naming a file (a test under a real display
    // sets it), the window writes there after each drawing and read-out where
    // its maps and profile lie and what they show (WindowState.cpp).
    void watchState();
    void writeState() const;
    // The inputs an export's record names: the data files, then the
    // climate periods beside data file 1 where that file is there.
    std::vector<std::string> recordedInputs() const;

    void plotWheel(QWheelEvent* event);
    void plotPress(QMouseEvent* event);
    void plotMove(QMouseEvent* event);
    void plotRelease(QMouseEvent* event);

    std::vector<std::unique_ptr<MapSource>> sources_;  // sets, then the difference
    int setCount_ = 0;
    ApplyToMain apply_;
    std::vector<std::unique_ptr<MapPlot>> maps_;
    std::unique_ptr<ExploreView> view_;
    ColorSettings colors_ = {.shared = true};
    Argb missingColor_ = kDefaultMissingColor;
    ColorMap classes_;
    std::function<void(const std::string&)> messages_;
    InputsChanged inputsChanged_;
    std::function<void()> reread_;
    std::function<bool(const std::string&)> ask_;
    bool asking_ = false;

    QCustomPlot* plot_ = nullptr;
    QComboBox* colorMap_ = nullptr;
    QLineEdit* center_ = nullptr;
    QLineEdit* low_[2] = {nullptr, nullptr};
    QLineEdit* high_[2] = {nullptr, nullptr};
    QCheckBox* log_ = nullptr;
    QCheckBox* sharedBox_ = nullptr;
    QPushButton* missingButton_ = nullptr;
    QLabel* status_ = nullptr;
    QLabel* placement_ = nullptr;
    QLabel* lastReadout_ = nullptr;  // the read-out Ctrl+C copies
    QRubberBand* band_ = nullptr;

    FileChooser chooser_;
    std::vector<std::string> askFiles(FileQuestion question);
    // The File button at the start of `bar`, with "Open…" and "Export
    // data…"; its menu.
    QMenu* addFileMenu(QBoxLayout* bar);
    std::vector<std::string> dataFiles_;
    SourceOptions sourceOptions_;
    std::shared_ptr<const ExploreData> data_;
    // The window statistics' block sums of each data set, made when first asked.
    std::vector<WindowStatsIndex> statsIndex_;
    std::vector<ClimateRecord> climate_;
    Pane profile_, series_;
    QCheckBox* statistics_ = nullptr;

    // The analyses: the data as read and their maps while an anomaly is
    // shown (data_ and sources_ then hold the anomaly's).
    std::shared_ptr<const ExploreData> raw_;
    std::vector<std::unique_ptr<MapSource>> rawSources_;
    std::optional<YearPeriod> anomaly_;
    std::optional<ColorSettings> coloursBeforeAnomaly_;
    AnomalyAsk askAnomaly_;
    std::vector<double> isolines_;
    std::vector<std::unique_ptr<IsolineLayer>> isolineLayers_;
    std::vector<std::vector<IsolinePath>> isolinePaths_;
    std::optional<ExploreDataSet> differenceSet_;  // the isolines' field of the difference map
    std::optional<double> runningMean_, crossing_;
    QLineEdit* isolineField_ = nullptr;
    QLineEdit* runningMeanField_ = nullptr;
    QLineEdit* crossingField_ = nullptr;
    QPushButton* anomalyOff_ = nullptr;

    enum class Drag { None, Pan, Rect };
    Drag drag_ = Drag::None;
    int dragMap_ = -1;
    QPointF dragStart_;
    std::pair<double, double> dragScale_;  // years and mm per pixel at the pan's start
    bool panning_ = false;  // a left press becomes a pan once it has moved
    QString statePath_;
    QPointF readoutPixel_{-1, -1};  // where the pointer was for the status read-out
};

// The Explore window of the data files the state names (after their scan),
// with the main window's legend classes as the "classes" colour map.
// The window checks the files' identities as they were before reading and
// calls `reopen` when the user asks to read them again.
ExploreWindow* OpenExploreWindow(const ProgramState& state, bool twoSets, ExploreWindow::ApplyToMain apply,
                                 QWidget* parent = nullptr, std::function<void()> reopen = {});
// The Explore window of a session file: its data files found (beside the
// session file first), the view as saved. `warn` is told of each data file
// that changed since. Throws PelorinError naming what is wrong (a session
// that cannot be read, a data file found nowhere).
ExploreWindow* OpenExploreSession(const std::string& path, QWidget* parent,
                                  const std::function<void(const std::string&)>& warn);
// Whether an open window shows the files the state names, as they were read.
bool ShowsSameInputs(const ExploreWindow& window, const ProgramState& state, bool twoSets);

}  // namespace pelorin
