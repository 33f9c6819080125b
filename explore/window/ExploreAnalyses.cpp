// The Explore window's analyses: isolines over the maps, anomalies vs a
// reference period, the running mean of the series, the crossing depths in
// the series pane and the window statistics as a table. The rules live in
// explore/ (AnalysisSettings, Analyses) and explore/plot (AnalysisPlots);
// this file only connects them to the window.

#include "explore/window/ExploreWindow.h"

#include "core/NumberText.h"
#include "core/OutputFile.h"
#include "core/PelorinError.h"
#include "explore/plot/AnalysisPlots.h"
#include "picture/QtText.h"

#include <qcustomplot.h>

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cmath>

namespace pelorin {

namespace {


// The empty second argument is where exportCrossing passes a file name: these refusals are about
// typed input and belong to no file. Callers reach it before they assign any state, so a refused
// value leaves the one before it in force.
[[noreturn]] void Refuse(const std::string& why) { throw PelorinError(why, {}, 0, PelorinError::Kind::Refused); }

// The period typed into the anomaly dialog, or nothing when cancelled.
std::optional<std::pair<std::string, std::string>> AskPeriod(QWidget* parent, const YearPeriod& shown) {
    // The dialog lives on the stack and owns the widgets made below, so nothing here needs
    // deleting, and the texts must be read out before it goes.
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Anomaly vs years"));
    auto* form = new QFormLayout(&dialog);
    form->addRow(new QLabel(QStringLiteral("Each value minus the mean of its depth over the years from OLD to "
                                           "YOUNG BP."),
                            &dialog));
    auto* older = new QLineEdit(FromUtf8(ShortestText(shown.older)), &dialog);
    older->setObjectName(QStringLiteral("anomalyOld"));
    auto* younger = new QLineEdit(FromUtf8(ShortestText(shown.younger)), &dialog);
    younger->setObjectName(QStringLiteral("anomalyYoung"));
    form->addRow(QStringLiteral("OLD (years BP):"), older);
    form->addRow(QStringLiteral("YOUNG (years BP):"), younger);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    form->addRow(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    // Handed back as typed, not as numbers: askAnomaly parses them, so an answer from its
    // askAnomaly_ hook passes the same checks as one from this dialog.
    return std::pair{ToUtf8(older->text()), ToUtf8(younger->text())};
}

}  // namespace

// The last step of both table exports. exportCrossing and exportWindowStats build the whole text
// as the argument of this call, so an error while the table is worked out comes before the output
// file is opened.
void ExploreWindow::writeTable(const QString& path, const std::string& text) {
    OutputFile file(ToFileName(path), "The table could not be saved");
    file.write(text);
    file.commit(true);
}

// Builds the row of analysis controls and ties each to its setter. The setters for isolines,
// running mean and crossing value test their field for null and can run before this has been
// called; setAnomaly uses anomalyOff_ without a test and needs it built first.
void ExploreWindow::buildAnalysisControls(QBoxLayout* layout) {
    auto* bar = new QHBoxLayout;
    layout->addLayout(bar);
    const auto field = [&](const QString& label, const QString& name, const QString& tip, int width) {
        bar->addWidget(new QLabel(label, this));
        auto* edit = new QLineEdit(this);
        edit->setObjectName(name);
        edit->setToolTip(tip);
        edit->setMaximumWidth(width);
        bar->addWidget(edit);
        return edit;
    };
    isolineField_ = field(QStringLiteral("Isolines:"), QStringLiteral("isolines"),
                          QStringLiteral("Values whose lines are drawn over the maps, apart by ';' or spaces "
                                         "(such as 0; 2.5)"),
                          140);
    isolineField_->setPlaceholderText(QStringLiteral("none"));
    auto* anomalyButton = new QPushButton(QStringLiteral("Anomaly vs years\u2026"), this);
    anomalyButton->setObjectName(QStringLiteral("anomaly"));
    anomalyButton->setToolTip(QStringLiteral("Show each value minus the mean of its depth over a period"));
    bar->addWidget(anomalyButton);
    anomalyOff_ = new QPushButton(QStringLiteral("Values"), this);
    anomalyOff_->setObjectName(QStringLiteral("anomalyOff"));
    anomalyOff_->setToolTip(QStringLiteral("Show the values themselves again, not their anomaly"));
    // No anomaly is shown at the start, so there is nothing to switch off; setAnomaly keeps the
    // button in step from then on.
    anomalyOff_->setEnabled(false);
    bar->addWidget(anomalyOff_);
    runningMeanField_ = field(QStringLiteral("Running mean (years):"), QStringLiteral("runningMean"),
                              QStringLiteral("Smooths the time series and the crossing depths; empty: none"), 70);
    runningMeanField_->setPlaceholderText(QStringLiteral("none"));
    crossingField_ = field(QStringLiteral("Crossing depth of:"), QStringLiteral("crossing"),
                           QStringLiteral("The shallowest and deepest depth per year where the profile crosses "
                                          "this value, in the series pane; empty: none"),
                           70);
    crossingField_->setPlaceholderText(QStringLiteral("none"));
    bar->addStretch(1);

    // editingFinished comes on Enter and on leaving the field. The last argument is worked out
    // when the signal arrives, before the new list is applied, so it is the last accepted list and
    // the right text to fall back on.
    connect(isolineField_, &QLineEdit::editingFinished, this, [this] {
        readAnalysisField(
            isolineField_, [this](const ValueList& list) { setIsolines(list.values); },
            FromUtf8(ValueListText(isolines_)));
    });
    // The shared path of the two fields that take one number or none. It is a local, so the
    // connections below capture it by copy; runningMean_ and crossing_ are read when the signal
    // fires, not when the connection is made.
    const auto single = [this](QLineEdit* edit, std::optional<double> shown, auto apply) {
        readAnalysisField(
            edit,
            [edit, apply](const ValueList& list) {
                // An empty field gives an empty list and switches the analysis off, "4.5" gives
                // 4.5, and "4 5" gives two values and is refused instead of quietly using the
                // first.
                if (list.values.size() > 1)
                    Refuse("\"" + ToUtf8(edit->text().trimmed()) + "\" is more than one number: type one.");
                apply(list.values.empty() ? std::nullopt : std::optional(list.values.front()));
            },
            shown ? TickText(*shown) : QString());
    };
    connect(runningMeanField_, &QLineEdit::editingFinished, this, [this, single] {
        single(runningMeanField_, runningMean_, [this](std::optional<double> v) { setRunningMean(v); });
    });
    connect(crossingField_, &QLineEdit::editingFinished, this, [this, single] {
        single(crossingField_, crossing_, [this](std::optional<double> v) { setCrossingValue(v); });
    });
    connect(anomalyButton, &QPushButton::clicked, this, [this] { askAnomaly(); });
    // Guarded here because setAnomaly can throw; askAnomaly above needs no guard at the
    // connection, as it has its own around parsing and applying.
    connect(anomalyOff_, &QPushButton::clicked, this, [this] { guarded([&] { setAnomaly(std::nullopt); }); });
}

// Only makes and connects the button: the caller puts it into a layout. The connection's context
// is this window, not the box, since the handler uses the window.
QPushButton* ExploreWindow::windowStatsButton(QWidget* box) {
    auto* button = new QPushButton(QStringLiteral("Export window statistics\u2026"), box);
    button->setObjectName(QStringLiteral("exportWindowStats"));
    button->setToolTip(QStringLiteral("The mean, minimum and maximum of each depth over the shown window, as CSV"));
    connect(button, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Export window statistics"), QString(),
                                                          QStringLiteral("CSV table (*.csv)"));
        // A cancelled file dialog gives an empty path, which ends the action without a message.
        if (!path.isEmpty()) guarded([&] { exportWindowStats(path); });
    });
    return button;
}

// Parses the field and hands the list to `apply`; true only when the value was taken. There are
// two ways to fail, a word that is no number and an `apply` that throws, and both put `shown` back
// so that the field never keeps a text that is not in force. On success the setter called by
// `apply` rewrites the field itself.
bool ExploreWindow::readAnalysisField(QLineEdit* field, const std::function<void(const ValueList&)>& apply,
                                      const QString& shown) {
    const ValueList list = ParseValueList(ToUtf8(field->text()));
    if (list.bad) {
        message("\"" + *list.bad + "\" is not a number: type numbers with a point, such as 4.5, apart by ';' or "
                "spaces.");
        // The message above quotes only the offending piece, so it is built from the parsed list;
        // the whole entry is then dropped, the good numbers in it included.
        field->setText(shown);
        return false;
    }
    const bool done = guarded([&] { apply(list); });
    if (!done) field->setText(shown);
    return done;
}

// ---- Isolines ----

void ExploreWindow::setIsolines(std::vector<double> values) {
    // Writing the field below does not start the setter again: QLineEdit::setText emits no
    // editingFinished.
    isolines_ = std::move(values);
    if (isolineField_) isolineField_->setText(FromUtf8(ValueListText(isolines_)));
    drawIsolines();
    // Queued, so several changes within one pass of the event loop cost one redraw.
    plot_->replot(QCustomPlot::rpQueuedReplot);
}

// Works out the lines of each map for its current view and hands them to its layer. The paths
// depend on the values, the data and the view, so a change to one of these needs another call.
void ExploreWindow::drawIsolines() {
    // Both must be empty to stop here. Once layers exist, an emptied list has to go through the
    // loop so that each layer receives empty paths and its old lines vanish.
    if (isolines_.empty() && isolineLayers_.empty()) return;
    const Views& views = view_->views();
    for (std::size_t i = 0; i < maps_.size(); ++i) {
        // Layers are made the first time isolines are wanted and then reused. Both vectors grow in
        // step with i, so index i means the same map in maps_, isolineLayers_, isolinePaths_ and
        // views.
        if (isolineLayers_.size() <= i)
            isolineLayers_.push_back(std::make_unique<IsolineLayer>(*plot_, *maps_[i]->axisRect()));
        if (isolinePaths_.size() <= i) isolinePaths_.emplace_back();
        std::vector<IsolinePath>& paths = isolinePaths_[i];
        paths.clear();
        if (!isolines_.empty()) {
            // Maps come in the order set 1, set 2 if there is one, difference. With two sets, maps
            // 0 and 1 are the sets and map 2 the difference. The difference field is worked out on
            // first use and kept until showData drops it.
            const bool difference = i >= static_cast<std::size_t>(setCount_);
            // The difference map's lines run through the field "2 - 1".
            if (difference && !differenceSet_) differenceSet_ = DifferenceSet(*data_);
            const ExploreDataSet& set = difference ? *differenceSet_ : i == 1 ? *data_->set2 : data_->set1;
            paths = IsolinesOf(set, isolines_, views[i]);
        }
        isolineLayers_[i]->setPaths(paths);
    }
}

// Null for a number outside the maps and also for a real map as long as no isolines have been
// asked for, because drawIsolines makes the layers only then.
const IsolineLayer* ExploreWindow::isolineLayer(int map) const {
    return map >= 0 && map < static_cast<int>(isolineLayers_.size()) ? isolineLayers_[static_cast<std::size_t>(map)].get()
                                                                      : nullptr;
}

const std::vector<IsolinePath>& ExploreWindow::isolinePaths(int map) const {
    // Static, because the method returns a reference and a local vector would be gone by the time
    // the caller reads it.
    static const std::vector<IsolinePath> none;
    return map >= 0 && map < static_cast<int>(isolinePaths_.size()) ? isolinePaths_[static_cast<std::size_t>(map)]
                                                                     : none;
}

// ---- Anomalies ----

void ExploreWindow::askAnomaly() {
    // The first suggestion is the full time extent of set 1; with an anomaly on, its own period is
    // offered for editing. raw_ is asked, not data_, so the extent is that of the values as read.
    const YearSpan time = raw_->set1.timeExtent();
    const YearPeriod shown = anomaly_.value_or(YearPeriod{time.older, time.younger});
    const auto texts = askAnomaly_ ? askAnomaly_(shown) : AskPeriod(this, shown);
    if (!texts) return;
    // Refuse throws, so the parsing sits inside the guard together with setAnomaly, which can
    // refuse the period too. After a refusal the dialog is not opened again.
    guarded([&] {
        const std::optional<double> older = ParseDecimalText(texts->first);
        const std::optional<double> younger = ParseDecimalText(texts->second);
        // OLD is checked before YOUNG, so when both are wrong the message names OLD. Past this
        // loop both optionals hold finite numbers and may be dereferenced.
        for (const auto& [value, text] : {std::pair{older, texts->first}, std::pair{younger, texts->second}})
            if (!value || !std::isfinite(*value))
                Refuse("\"" + text + "\" is not a number of years: type a number with a point, such as 6000.");
        setAnomaly(YearPeriod{*older, *younger});
    });
}

// Switches between the values and their anomaly, or from one period to another. The anomaly is
// always computed from raw_, never from the anomaly on show, so changing the period does not
// subtract two means. rawSources_ is empty exactly while the plain values are shown.
void ExploreWindow::setAnomaly(std::optional<YearPeriod> period) {
    if (period == anomaly_) return;
    if (!period) {
        anomaly_.reset();
        // anomaly_ is cleared before this call because showData builds the map titles from it.
        showData(raw_, std::move(rawSources_));
        // The next switch to an anomaly tests for emptiness, so the vector is cleared explicitly
        // and not left in its moved-from state.
        rawSources_.clear();
        // The colours return to what they were before the first anomaly; changes made while an
        // anomaly was shown go with it.
        if (coloursBeforeAnomaly_) colors_ = *coloursBeforeAnomaly_;
        coloursBeforeAnomaly_.reset();
    } else {
        // Worked out before anything changes: a refused period leaves the view.
        auto data = std::make_shared<const ExploreData>(
            AnomalyOf(ExploreData(*raw_), period->older, period->younger, "Anomaly vs years"));
        // New sources for the same maps: sets are numbered from 1, and a difference is added only
        // if there was one. sources_ must be counted here, before it may be moved away below.
        std::vector<std::unique_ptr<MapSource>> sources;
        for (int i = 0; i < setCount_; ++i) sources.push_back(SetMapSource(data, i + 1));
        if (sources_.size() > static_cast<std::size_t>(setCount_)) sources.push_back(DifferenceMapSource(data));
        // True only when coming from the plain values. Going from one period to another skips
        // this, so the saved sources and colours stay those of the values and the user's colour
        // choices for the anomaly are kept.
        if (rawSources_.empty()) {
            rawSources_ = std::move(sources_);
            coloursBeforeAnomaly_ = colors_;
            // Anomalies lie about 0: a diverging map centred there, over the
            // anomalies' own range.
            colors_.kind = ColorMapKind::Diverging;
            colors_.center = 0;
            colors_.range.reset();
            colors_.robust = false;
            colors_.low = {};
            colors_.high = {};
        }
        // Set before showData for the titles, as in the other branch.
        anomaly_ = period;
        showData(std::move(data), std::move(sources));
    }
    anomalyOff_->setEnabled(anomaly_.has_value());
    showColorControls();
    applyColors();
    showState();
}

// Swaps the data and sources under the existing maps. statsIndex_ and differenceSet_ were derived
// from the old data and must go with it. `sources` has to hold one entry per map, in map order, as
// titles are taken by index.
void ExploreWindow::showData(std::shared_ptr<const ExploreData> data, std::vector<std::unique_ptr<MapSource>> sources) {
    data_ = std::move(data);
    sources_ = std::move(sources);
    statsIndex_.clear();
    differenceSet_.reset();
    const QString named = FromUtf8(AnomalyTitle(anomaly_));
    for (std::size_t i = 0; i < maps_.size(); ++i) maps_[i]->setTitle(sources_[i]->title() + named);
}

// Copies colors_ into the controls. Signals are blocked meanwhile, because a control set by code
// would otherwise report a change as if the user had made it, with the other controls still
// showing old values.
void ExploreWindow::showColorControls() {
    const std::initializer_list<QWidget*> boxes{log_, sharedBox_, colorMap_, center_};
    for (QWidget* w : boxes) w->blockSignals(true);
    log_->setChecked(colors_.log);
    sharedBox_->setChecked(colors_.shared);
    const std::string_view kind = ColorMapName(colors_.kind);
    // The name is a string_view, so its length is passed along and no terminating zero is relied
    // on.
    colorMap_->setCurrentIndex(colorMap_->findText(QString::fromLatin1(kind.data(), qsizetype(kind.size()))));
    center_->setText(TickText(colors_.center));
    center_->setProperty("pelorinLastNumber", center_->text());
    for (QWidget* w : boxes) w->blockSignals(false);
    for (int i = 0; i < setCount_; ++i) {
        const auto text = [](std::optional<double> v) { return v ? TickText(*v) : QString(); };
        // A bound that is not set shows as an empty field. The pointers are tested since a set may
        // have no such field.
        if (low_[i]) low_[i]->setText(text(colors_.low[static_cast<std::size_t>(i)]));
        if (high_[i]) high_[i]->setText(text(colors_.high[static_cast<std::size_t>(i)]));
    }
}

// ---- Running mean and crossing depths ----

void ExploreWindow::setRunningMean(std::optional<double> years) {
    // Written as a negated test so that NaN is refused along with 0, negative and infinite values:
    // each comparison with NaN is false. Nothing at all passes and switches the smoothing off.
    if (years && !(*years > 0 && std::isfinite(*years)))
        Refuse("A running mean needs a number of years above 0, got " + ShortestText(*years) + ".");
    runningMean_ = years;
    if (runningMeanField_) runningMeanField_->setText(years ? TickText(*years) : QString());
    updatePanes();
}

void ExploreWindow::setCrossingValue(std::optional<double> v) {
    crossing_ = v;
    if (crossingField_) crossingField_->setText(v ? TickText(*v) : QString());
    updatePanes();
}

// Each shown set gets the same window, the one on show, as SeriesPlaceLines takes one window per
// set.
std::vector<PlotLine> ExploreWindow::seriesLinesAt(double depth, int slot) const {
    std::vector<const ExploreDataSet*> sets = shownSets();
    const std::vector<ViewWindow> windows(sets.size(), view_->shown());
    return SeriesPlaceLines(sets, windows, depth, slot, runningMean_);
}

// Uses the same data, value, window and running mean as crossingCsv, so the table holds the
// crossings that are drawn; a change to one call belongs in the other.
std::vector<PlotLine> ExploreWindow::crossingLines() const {
    if (!crossing_) return {};
    const std::vector<CrossingLine> crossings =
        CrossingsShown(*data_, *crossing_, view_->seriesWindow(), runningMean_);
    std::vector<PlotLine> lines = CrossingPlotLines(crossings, setCount_, *crossing_, -1);
    for (PlotLine& line : lines) {
        // The values along these lines are depths, not data values, so they are marked for the
        // depth axis.
        line.depthAxis = true;
        line.heavy = false;
    }
    return lines;
}

std::string ExploreWindow::crossingCsv() const {
    if (!crossing_) return {};
    return CrossingCsv(CrossingsShown(*data_, *crossing_, view_->seriesWindow(), runningMean_), data_->twoSets());
}

void ExploreWindow::exportCrossing(const QString& path) {
    // Checked first because crossingCsv gives an empty text without a value, and an empty table
    // would be written.
    if (!crossing_)
        throw PelorinError("Type a value into \"Crossing depth of\" first: the table is its crossing depths",
                           ToFileName(path), 0, PelorinError::Kind::Refused);
    writeTable(path, crossingCsv());
}

QString ExploreWindow::profileTitle() const {
    const auto& point = view_->point();
    return (point ? ProfileTitle(point->first, climate_) : QStringLiteral("Depth profile")) +
           FromUtf8(AnomalyTitle(anomaly_));
}

QString ExploreWindow::seriesTitle() const {
    const auto& point = view_->point();
    QString title = point ? SeriesTitle(point->second) : QString();
    if (crossing_) {
        // The first letter is left off because its case depends on the place. With 4.5 and no
        // point chosen the title is "Crossing depths of 4.5"; after a point's title it goes on
        // with ", crossing depths of 4.5".
        const QString crossing = QStringLiteral("rossing depths of ") + TickText(*crossing_);
        title += title.isEmpty() ? u'C' + crossing : QStringLiteral(", c") + crossing;
    }
    if (title.isEmpty()) title = QStringLiteral("Time series");
    return title + FromUtf8(AnomalyTitle(anomaly_) + RunningMeanTitle(runningMean_));
}

// ---- Window statistics ----

std::string ExploreWindow::windowStatsCsv() const { return WindowStatsTable(*data_, view_->shown()); }

// The statistics cover the window shown at the moment of the call, not the full data.
void ExploreWindow::exportWindowStats(const QString& path) { writeTable(path, windowStatsCsv()); }

}  // namespace pelorin
