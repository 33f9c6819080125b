#include "explore/window/ExploreWindow.h"


#include "core/NumberText.h"
#include "core/OutputFile.h"
#include "core/PelorinError.h"
#include "picture/QtText.h"

#include <qcustomplot.h>

#include <QCheckBox>
#include <QClipboard>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRubberBand>
#include <QShortcut>
#include <QSplitter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <exception>
#include <thread>

namespace pelorin {

namespace {

// The window's list, in the order it shows them.
constexpr ColorMapKind kKinds[] = {ColorMapKind::Classes, ColorMapKind::Viridis, ColorMapKind::Cividis,
                                   ColorMapKind::Grey, ColorMapKind::Diverging};

int IndexOf(ColorMapKind kind) {
    for (int i = 0; i < 5; ++i)
        if (kKinds[i] == kind) return i;
    return 1;
}

// A press that moves less than this (Manhattan pixels) before its release
// is a click, not a pan.
constexpr int kClickSlack = 4;

PlotFormat FormatOf(const QString& suffix) {
    return suffix == u"svg" ? PlotFormat::Svg : suffix == u"png" ? PlotFormat::Png : PlotFormat::Pdf;
}

void WriteText(const QString& path, const std::string& text) {
    OutputFile file(ToFileName(path), "The table could not be saved");
    file.write(text);
    file.commit(true);
}

}  // namespace

ExploreWindow::ExploreWindow(std::vector<std::unique_ptr<MapSource>> sets, std::unique_ptr<MapSource> difference,
                             ColorMap classes, ApplyToMain apply, QWidget* parent)
    : QWidget(parent, Qt::Window), sources_(std::move(sets)), apply_(std::move(apply)),
      classes_(std::move(classes)) {
    setObjectName(QStringLiteral("ExploreWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    setCount_ = static_cast<int>(sources_.size());
    data_ = sources_.front()->data();
    if (difference) sources_.push_back(std::move(difference));
    QStringList names;
    for (int i = 0; i < setCount_; ++i) names << sources_[i]->title();
    setWindowTitle(QStringLiteral("Explore \u2013 ") + names.join(QStringLiteral(", ")));
    buildControls();

    // Time is linked across the maps: each map's time limits are those of
    // all sets together, its depth limits its own.
    const ViewWindow time = SharedTime(sources_);
    for (std::size_t i = 0; i < sources_.size(); ++i) {
        ZoomLimits l = sources_[i]->limits();
        l.whole.older = time.older;
        l.whole.younger = time.younger;
        limits_.push_back(l);
        auto map = std::make_unique<MapPlot>(*plot_, static_cast<int>(i));
        map->setTitle(sources_[i]->title());
        maps_.push_back(std::move(map));
        views_.push_back(l.whole);
    }
    applyColours();
    setViews(views_, false);
    resize(1300, setCount_ > 1 ? 1000 : 800);
}

ExploreWindow::~ExploreWindow() = default;

void ExploreWindow::buildControls() {
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    layout->addLayout(bar);

    bar->addWidget(new QLabel(QStringLiteral("Colours:"), this));
    colourMap_ = new QComboBox(this);
    colourMap_->setObjectName(QStringLiteral("colourMap"));
    for (ColorMapKind k : kKinds) colourMap_->addItem(QString::fromLatin1(ColorMapName(k).data(), int(ColorMapName(k).size())));
    colourMap_->setCurrentIndex(IndexOf(kind_));
    bar->addWidget(colourMap_);
    bar->addWidget(new QLabel(QStringLiteral("Centre:"), this));
    centre_ = new QLineEdit(QStringLiteral("0"), this);
    centre_->setObjectName(QStringLiteral("centre"));
    centre_->setMaximumWidth(70);
    bar->addWidget(centre_);
    log_ = new QCheckBox(QStringLiteral("Log"), this);
    log_->setObjectName(QStringLiteral("log"));
    bar->addWidget(log_);
    sharedBox_ = new QCheckBox(QStringLiteral("Shared range"), this);
    sharedBox_->setObjectName(QStringLiteral("sharedRange"));
    sharedBox_->setChecked(shared_);
    sharedBox_->setEnabled(setCount_ > 1);
    bar->addWidget(sharedBox_);
    missingButton_ = new QPushButton(QStringLiteral("Missing colour\u2026"), this);
    missingButton_->setObjectName(QStringLiteral("missingColour"));
    bar->addWidget(missingButton_);
    bar->addStretch(1);
    auto* homeButton = new QPushButton(QStringLiteral("Whole data"), this);
    homeButton->setObjectName(QStringLiteral("home"));
    bar->addWidget(homeButton);
    auto* backButton = new QPushButton(QStringLiteral("Back"), this);
    backButton->setObjectName(QStringLiteral("back"));
    bar->addWidget(backButton);
    auto* applyButton = new QPushButton(QStringLiteral("Apply to main window"), this);
    applyButton->setObjectName(QStringLiteral("applyToMain"));
    applyButton->setEnabled(static_cast<bool>(apply_));
    bar->addWidget(applyButton);
    auto* exportButton = new QPushButton(QStringLiteral("Export\u2026"), this);
    exportButton->setObjectName(QStringLiteral("export"));
    bar->addWidget(exportButton);

    // The maps with the series below them, the profile beside both.
    auto* across = new QSplitter(Qt::Horizontal, this);
    auto* down = new QSplitter(Qt::Vertical, across);
    plot_ = new QCustomPlot(down);
    plot_->setObjectName(QStringLiteral("explorePlot"));
    plot_->setMouseTracking(true);
    // A click on a map leaves the keys (Home, Back, Ctrl+C) with the maps,
    // not with the centre's edit box.
    plot_->setFocusPolicy(Qt::ClickFocus);
    plot_->setInteractions({});
    plot_->plotLayout()->clear();
    down->addWidget(plot_);
    down->addWidget(buildPane(series_, LineKind::Series));
    down->setStretchFactor(0, 3);
    down->setStretchFactor(1, 1);
    across->addWidget(down);
    across->addWidget(buildPane(profile_, LineKind::Profile));
    across->setStretchFactor(0, 3);
    across->setStretchFactor(1, 1);
    layout->addWidget(across, 1);

    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("status"));
    status_->setTextFormat(Qt::PlainText);
    status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(status_);

    band_ = new QRubberBand(QRubberBand::Rectangle, plot_);

    connect(colourMap_, &QComboBox::currentIndexChanged, this,
            [this](int i) { setColourKind(kKinds[std::clamp(i, 0, 4)]); });
    connect(centre_, &QLineEdit::editingFinished, this, [this] { applyColours(); });
    connect(log_, &QCheckBox::toggled, this, [this] { applyColours(); });
    connect(sharedBox_, &QCheckBox::toggled, this, [this](bool on) { setSharedRange(on); });
    connect(missingButton_, &QPushButton::clicked, this, [this] {
        const QColor c = QColorDialog::getColor(QColor::fromRgb(missing_), this, QStringLiteral("Missing colour"));
        if (c.isValid()) setMissingColour(c.rgb());
    });
    connect(homeButton, &QPushButton::clicked, this, [this] { home(); });
    connect(backButton, &QPushButton::clicked, this, [this] { back(); });
    connect(applyButton, &QPushButton::clicked, this, [this] {
        if (!applyToMainWindow())
            QMessageBox::warning(this, QStringLiteral("Explore"),
                                 QStringLiteral("The main window cannot show this time and depth window."));
    });
    connect(exportButton, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getSaveFileName(
            this, QStringLiteral("Export view"), QString(),
            QStringLiteral("PDF figure (*.pdf);;SVG figure (*.svg);;PNG picture (*.png)"));
        if (path.isEmpty()) return;
        const std::optional<ExportSize> size = askExportSize(path, plot_->size());
        if (!size) return;
        try {
            exportTo(path, size->size, size->scale);
        } catch (const std::exception& e) {
            QMessageBox::warning(this, QStringLiteral("Explore"), QString::fromUtf8(e.what()));
        }
    });

    auto shortcut = [this](const QKeySequence& keys, auto&& slot) {
        auto* s = new QShortcut(keys, this);
        connect(s, &QShortcut::activated, this, slot);
    };
    shortcut(QKeySequence(Qt::Key_Home), [this] { home(); });
    shortcut(QKeySequence(Qt::ALT | Qt::Key_Left), [this] { back(); });
    shortcut(QKeySequence(Qt::Key_Backspace), [this] { back(); });
    // The read-out of the cell last under the pointer (on a map or a pane),
    // to paste into notes or a spreadsheet without retyping its digits.
    shortcut(QKeySequence::Copy, [this] {
        const QLabel* shown = lastReadout_ ? lastReadout_ : status_;
        if (!shown->text().isEmpty()) QGuiApplication::clipboard()->setText(shown->text());
    });

    connect(plot_, &QCustomPlot::mouseWheel, this, &ExploreWindow::plotWheel);
    connect(plot_, &QCustomPlot::mousePress, this, &ExploreWindow::plotPress);
    connect(plot_, &QCustomPlot::mouseMove, this, &ExploreWindow::plotMove);
    connect(plot_, &QCustomPlot::mouseRelease, this, &ExploreWindow::plotRelease);
    connect(plot_, &QCustomPlot::mouseDoubleClick, this, [this](QMouseEvent*) { home(); });
    plot_->installEventFilter(this);
}

QWidget* ExploreWindow::buildPane(Pane& pane, LineKind kind) {
    const bool profile = kind == LineKind::Profile;
    auto* box = new QWidget(this);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    pane.plot = new QCustomPlot(box);
    pane.plot->setObjectName(profile ? QStringLiteral("profilePlot") : QStringLiteral("seriesPlot"));
    pane.plot->setMouseTracking(true);
    pane.plot->setInteractions({});
    pane.plot->setMinimumSize(profile ? QSize(220, 200) : QSize(300, 140));
    pane.lines = std::make_unique<LinePlot>(*pane.plot, kind);
    pane.lines->setUnits(QString::fromStdString(data_->set1.units()));
    layout->addWidget(pane.plot, 1);

    auto* buttons = new QHBoxLayout;
    layout->addLayout(buttons);
    pane.pin = new QPushButton(QStringLiteral("Pin"), box);
    pane.pin->setObjectName(profile ? QStringLiteral("pinProfile") : QStringLiteral("pinSeries"));
    pane.pin->setToolTip(profile ? QStringLiteral("Keep this profile in the plot (up to 8)")
                                 : QStringLiteral("Keep this series in the plot (up to 8)"));
    buttons->addWidget(pane.pin);
    pane.clear = new QPushButton(QStringLiteral("Clear pins"), box);
    pane.clear->setObjectName(profile ? QStringLiteral("clearProfilePins") : QStringLiteral("clearSeriesPins"));
    buttons->addWidget(pane.clear);
    if (profile) {
        statistics_ = new QCheckBox(QStringLiteral("Window mean, min\u2013max"), box);
        statistics_->setObjectName(QStringLiteral("statistics"));
        statistics_->setChecked(true);
        buttons->addWidget(statistics_);
        connect(statistics_, &QCheckBox::toggled, this, [this] { updatePanes(); });
    }
    buttons->addStretch(1);
    auto* exportButton = new QPushButton(QStringLiteral("Export…"), box);
    exportButton->setObjectName(profile ? QStringLiteral("exportProfile") : QStringLiteral("exportSeries"));
    buttons->addWidget(exportButton);

    pane.readout = new QLabel(box);
    pane.readout->setObjectName(profile ? QStringLiteral("profileReadout") : QStringLiteral("seriesReadout"));
    pane.readout->setTextFormat(Qt::PlainText);
    pane.readout->setTextInteractionFlags(Qt::TextSelectableByMouse);
    pane.readout->setWordWrap(true);
    layout->addWidget(pane.readout);

    Pane* p = &pane;
    connect(pane.pin, &QPushButton::clicked, this, [this, profile] { profile ? pinProfile() : pinSeries(); });
    connect(pane.clear, &QPushButton::clicked, this, [this, profile] { profile ? clearProfilePins() : clearSeriesPins(); });
    connect(pane.plot, &QCustomPlot::mouseMove, this, [this, p](QMouseEvent* e) { updatePaneReadout(*p, e->position()); });
    connect(exportButton, &QPushButton::clicked, this, [this, p, profile] {
        const QString path = QFileDialog::getSaveFileName(
            this, profile ? QStringLiteral("Export profile") : QStringLiteral("Export series"), QString(),
            QStringLiteral("CSV table (*.csv);;PDF figure (*.pdf);;SVG figure (*.svg);;PNG picture (*.png)"));
        if (path.isEmpty()) return;
        std::optional<ExportSize> size = ExportSize{p->plot->size(), 1};
        if (QFileInfo(path).suffix().toLower() != u"csv") size = askExportSize(path, p->plot->size());
        if (!size) return;
        try {
            exportPane(*p, path, size->size, size->scale);
        } catch (const std::exception& e) {
            QMessageBox::warning(this, QStringLiteral("Explore"), QString::fromUtf8(e.what()));
        }
    });
    return box;
}

bool ExploreWindow::eventFilter(QObject* watched, QEvent* event) {
    // A new size needs images of the new size once the layout has settled.
    if (watched == plot_ && event->type() == QEvent::Resize)
        QMetaObject::invokeMethod(this, [this] { refill(); }, Qt::QueuedConnection);
    return QWidget::eventFilter(watched, event);
}

void ExploreWindow::setColourKind(ColorMapKind kind) {
    kind_ = kind;
    if (colourMap_->currentIndex() != IndexOf(kind)) colourMap_->setCurrentIndex(IndexOf(kind));
    applyColours();
}

void ExploreWindow::setSharedRange(bool shared) {
    shared_ = shared;
    if (sharedBox_->isChecked() != shared) sharedBox_->setChecked(shared);
    applyColours();
}

void ExploreWindow::setMissingColour(QRgb colour) {
    colour |= 0xFF000000u;
    missing_ = colour;
    applyColours();
}

void ExploreWindow::applyColours() {
    // A log scale needs positive data; diverging and classes take none.
    const bool log = log_->isChecked() && kind_ != ColorMapKind::Diverging && kind_ != ColorMapKind::Classes;
    const double centre = ParseDecimalText(centre_->text().toStdString()).value_or(0.0);
    std::vector<ValueRange> ranges;
    for (int i = 0; i < setCount_; ++i) {
        const auto r = sources_[i]->valueRange(log);
        ranges.push_back(r ? *r : ValueRange{});
    }
    if (shared_ && setCount_ > 1) {
        const ValueRange all = SharedRange(ranges[0], ranges[1]);
        for (auto& r : ranges) r = all;
    }
    for (int i = 0; i < setCount_; ++i) {
        ColorMap m = kind_ == ColorMapKind::Classes ? classes_ : ColorMap::Continuous(kind_, ranges[i]);
        m.setRange(ranges[i]).setLogScale(log).setCenter(centre).setMissingColor(missing_);
        sources_[i]->setColours(m);
    }
    // The difference: diverging about 0 over a range symmetric about it.
    if (sources_.size() > static_cast<std::size_t>(setCount_)) {
        MapSource& d = *sources_.back();
        const auto r = d.valueRange(false);
        ColorMap m = ColorMap::Continuous(ColorMapKind::Diverging, SymmetricRange(r ? *r : ValueRange{-1, 1}));
        m.setCenter(0).setMissingColor(missing_);
        d.setColours(m);
    }
    for (std::size_t i = 0; i < maps_.size(); ++i) maps_[i]->setColourBar(sources_[i]->colourBar());
    refill();
}

void ExploreWindow::refill() {
    for (std::size_t i = 0; i < maps_.size(); ++i) {
        const QRect r = maps_[i]->axisRect()->rect();
        const qreal ratio = plot_->devicePixelRatioF();
        maps_[i]->setImage(sources_[i]->fill(views_[i], QSize(std::max(1, int(r.width() * ratio)),
                                                               std::max(1, int(r.height() * ratio)))));
        maps_[i]->setView(views_[i]);
    }
    plot_->replot(QCustomPlot::rpQueuedReplot);
}

void ExploreWindow::setViews(Views views, bool remember) {
    if (remember) history_.push(views_);
    for (std::size_t i = 0; i < views.size() && i < limits_.size(); ++i) views[i] = FitInside(views[i], limits_[i]);
    views_ = std::move(views);
    // Before the axis rects have a size, laying out once gives the images
    // their pixels.
    if (maps_.front()->axisRect()->rect().isEmpty()) plot_->replot(QCustomPlot::rpImmediateRefresh);
    refill();
    updatePanes();
}

void ExploreWindow::showViews(Views views) {
    for (std::size_t i = 1; i < views.size(); ++i) {
        views[i].older = views[0].older;
        views[i].younger = views[0].younger;
    }
    setViews(std::move(views), true);
}

void ExploreWindow::zoomAbout(int map, double year, double depth, double factor) {
    Views v = views_;
    v[map] = ZoomAbout(v[map], limits_[map], year, depth, factor);
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (static_cast<int>(i) == map) continue;
        v[i].older = v[map].older;
        v[i].younger = v[map].younger;
    }
    setViews(std::move(v), true);
}

void ExploreWindow::home() {
    Views v;
    for (const ZoomLimits& l : limits_) v.push_back(l.whole);
    setViews(std::move(v), true);
}

void ExploreWindow::back() {
    if (!history_.canGoBack()) return;
    setViews(history_.back(views_), false);
}

bool ExploreWindow::applyToMainWindow() {
    if (!apply_) return false;
    const ViewWindow& v = views_.front();
    return apply_(v.older, v.younger, v.bottom);
}

std::optional<ExportSize> ExploreWindow::askExportSize(const QString& path, QSize onScreen) {
    ExportSizeDialog dialog(onScreen, QFileInfo(path).suffix().toLower() == u"png", this);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.choice();
}

void ExploreWindow::exportTo(const QString& path, QSize size, int scale) {
    const PlotFormat format = FormatOf(QFileInfo(path).suffix().toLower());
    // Every cell of the shown windows, for this export only.
    std::vector<CellImage> shown;
    for (std::size_t i = 0; i < maps_.size(); ++i) {
        shown.push_back(maps_[i]->image());
        maps_[i]->setImage(sources_[i]->fill(views_[i], QSize()));
    }
    try {
        ExportPlot(*plot_, ToFileName(path), format, size, scale);
    } catch (...) {
        for (std::size_t i = 0; i < maps_.size(); ++i) maps_[i]->setImage(std::move(shown[i]));
        throw;
    }
    for (std::size_t i = 0; i < maps_.size(); ++i) maps_[i]->setImage(std::move(shown[i]));
    plot_->replot(QCustomPlot::rpQueuedReplot);
}

int ExploreWindow::mapAt(QPointF pixel) const {
    for (std::size_t i = 0; i < maps_.size(); ++i)
        if (maps_[i]->axisRect()->rect().contains(pixel.toPoint())) return static_cast<int>(i);
    return -1;
}

QString ExploreWindow::statusText() const { return status_->text(); }

QString ExploreWindow::readoutAt(double year, double depth) const {
    const std::string text = setCount_ == 1
                                 ? ReadoutText(sources_[0]->cellAt(year, depth))
                                 : ReadoutText(sources_[0]->cellAt(year, depth), sources_[1]->cellAt(year, depth));
    return QString::fromStdString(text);
}

void ExploreWindow::updateReadout(QPointF pixel) {
    const int m = mapAt(pixel);
    if (m < 0) {
        status_->clear();
        return;
    }
    status_->setText(readoutAt(maps_[m]->yearAt(pixel.x()), maps_[m]->depthAt(pixel.y())));
    lastReadout_ = status_;
}

void ExploreWindow::plotWheel(QWheelEvent* event) {
    const QPointF at = event->position();
    const int m = mapAt(at);
    if (m < 0) return;
    const double steps = event->angleDelta().y() / 120.0;
    if (steps == 0) return;
    zoomAbout(m, maps_[m]->yearAt(at.x()), maps_[m]->depthAt(at.y()), std::pow(0.8, steps));
    updateReadout(at);
}

void ExploreWindow::plotPress(QMouseEvent* event) {
    dragMap_ = mapAt(event->position());
    if (dragMap_ < 0) return;
    dragStart_ = event->position();
    dragViews_ = views_;
    const bool rect = event->button() == Qt::RightButton ||
                      (event->button() == Qt::LeftButton && (event->modifiers() & Qt::ControlModifier));
    if (rect) {
        drag_ = Drag::Rect;
        band_->setGeometry(QRect(dragStart_.toPoint(), QSize()));
        band_->show();
    } else if (event->button() == Qt::LeftButton) {
        drag_ = Drag::Pan;
        panning_ = false;
    }
}

void ExploreWindow::plotMove(QMouseEvent* event) {
    const QPointF at = event->position();
    if (drag_ == Drag::Pan && dragMap_ >= 0 && !panning_ && (at - dragStart_).manhattanLength() >= kClickSlack)
        panning_ = true;
    if (drag_ == Drag::None && (event->modifiers() & Qt::ShiftModifier)) {
        if (const int m = mapAt(at); m >= 0) setPointAt(m, at);
    }
    if (drag_ == Drag::Pan && dragMap_ >= 0 && panning_) {
        const MapPlot& m = *maps_[dragMap_];
        const double years = m.yearAt(dragStart_.x()) - m.yearAt(at.x());
        const double mm = m.depthAt(dragStart_.y()) - m.depthAt(at.y());
        Views v = dragViews_;
        v[dragMap_] = PanBy(dragViews_[dragMap_], limits_[dragMap_], years, mm);
        for (std::size_t i = 0; i < v.size(); ++i) {
            v[i].older = v[dragMap_].older;
            v[i].younger = v[dragMap_].younger;
        }
        setViews(std::move(v), false);
    } else if (drag_ == Drag::Rect) {
        band_->setGeometry(QRect(dragStart_.toPoint(), at.toPoint()).normalized());
    }
    updateReadout(at);
}

void ExploreWindow::plotRelease(QMouseEvent* event) {
    const Drag was = drag_;
    drag_ = Drag::None;
    if (dragMap_ < 0) return;
    const QPointF at = event->position();
    if (was == Drag::Pan) {
        if (!panning_) {
            setPointAt(dragMap_, dragStart_);
        } else if (views_ != dragViews_) {
            history_.push(dragViews_);
        }
        panning_ = false;
    } else if (was == Drag::Rect) {
        band_->hide();
        if ((at - dragStart_).manhattanLength() >= kClickSlack) {
            const MapPlot& m = *maps_[dragMap_];
            Views v = views_;
            v[dragMap_] = ZoomToRect(limits_[dragMap_], m.yearAt(dragStart_.x()), m.depthAt(dragStart_.y()),
                                     m.yearAt(at.x()), m.depthAt(at.y()));
            for (std::size_t i = 0; i < v.size(); ++i) {
                v[i].older = v[dragMap_].older;
                v[i].younger = v[dragMap_].younger;
            }
            setViews(std::move(v), true);
        }
    }
    dragMap_ = -1;
}

void ExploreWindow::setPointAt(int map, QPointF pixel) {
    // The point is the cell under the pointer: its row's year and its
    // column's middle, so the panes are titled by the data's own numbers.
    double year = maps_[map]->yearAt(pixel.x());
    double depth = maps_[map]->depthAt(pixel.y());
    const CellAt cell = sources_[map]->cellAt(year, depth);
    if (cell.inside) {
        year = cell.year;
        depth = (cell.top + cell.bottom) / 2;
    }
    setPoint(year, depth);
}

void ExploreWindow::setPoint(double year, double depth) {
    point_ = std::make_pair(year, depth);
    profile_.readout->clear();
    series_.readout->clear();
    for (auto& map : maps_) map->setCrosshair(point_);
    plot_->replot(QCustomPlot::rpQueuedReplot);
    updatePanes();
}

ViewWindow ExploreWindow::profileWindow() const {
    // The profile through the first map's depth window; any year.
    ViewWindow w = WholeWindow(data_->set1);
    w.top = views_.front().top;
    w.bottom = views_.front().bottom;
    return w;
}

ViewWindow ExploreWindow::seriesWindow() const {
    // The series through the shown time window; any depth.
    ViewWindow w = WholeWindow(data_->set1);
    w.older = views_.front().older;
    w.younger = views_.front().younger;
    return w;
}

const WindowStatsIndex& ExploreWindow::statsIndexOf(int set) {
    if (statsIndex_.empty()) {
        // One pass over each data set, the two on two threads.
        std::optional<WindowStatsIndex> second;
        std::exception_ptr failed;
        std::thread other;
        if (data_->set2) {
            other = std::thread([&] {
                try {
                    second.emplace(*data_->set2);
                } catch (...) {
                    failed = std::current_exception();
                }
            });
        }
        WindowStatsIndex first(data_->set1);
        if (other.joinable()) other.join();
        if (failed) std::rethrow_exception(failed);
        statsIndex_.push_back(std::move(first));
        if (second) statsIndex_.push_back(std::move(*second));
    }
    return statsIndex_[static_cast<std::size_t>(set - 1)];
}

void ExploreWindow::updatePanes() {
    if (!profile_.lines || views_.empty()) return;
    const ViewWindow& shown = views_.front();
    std::vector<const ExploreDataSet*> sets{&data_->set1};
    if (setCount_ > 1) sets.push_back(&*data_->set2);
    const auto append = [](std::vector<PlotLine>& to, std::vector<PlotLine> from) {
        for (PlotLine& line : from) to.push_back(std::move(line));
    };

    // The profile: each set through its own map's depth window, the axis
    // over all of them.
    const std::span<const ViewWindow> depthWindows(views_.data(), sets.size());
    std::vector<PlotLine> lines;
    std::vector<PlotBand> bands;
    for (std::size_t i = 0; i < profile_.pins.size(); ++i)
        append(lines, PlaceLines(LineKind::Profile, sets, depthWindows, profile_.pins[i], static_cast<int>(i)));
    if (point_) append(lines, PlaceLines(LineKind::Profile, sets, depthWindows, point_->first, -1));
    if (statistics_->isChecked()) {
        for (int s = 1; s <= setCount_; ++s) {
            ViewWindow w = views_[s - 1];
            w.older = shown.older;
            w.younger = shown.younger;
            const std::vector<WindowStat> stats = statsIndexOf(s).statistics(w);
            PlotBand band = EnvelopeOf(stats);
            band.name = SetLabel(s, setCount_, QStringLiteral("min\u2013max of the window"));
            band.colour = LineColour(s, -1);
            bands.push_back(std::move(band));
            PlotLine mean = MeanLineOf(stats);
            mean.name = SetLabel(s, setCount_, QStringLiteral("mean of the window"));
            mean.colour = LineColour(s, -1);
            mean.dashed = true;
            lines.push_back(std::move(mean));
        }
    }
    profile_.lines->setLines(std::move(lines), std::move(bands));
    const auto [top, bottom] = SpanOf(LineKind::Profile, depthWindows);
    profile_.lines->setSpan(top, bottom);
    profile_.lines->setTitle(point_ ? ProfileTitle(point_->first, climate_) : QStringLiteral("Depth profile"));

    // The series through the shown time window.
    const std::vector<ViewWindow> timeWindows(sets.size(), shown);
    lines.clear();
    for (std::size_t i = 0; i < series_.pins.size(); ++i)
        append(lines, PlaceLines(LineKind::Series, sets, timeWindows, series_.pins[i], static_cast<int>(i)));
    if (point_) append(lines, PlaceLines(LineKind::Series, sets, timeWindows, point_->second, -1));
    series_.lines->setLines(std::move(lines));
    series_.lines->setSpan(shown.older, shown.younger);
    series_.lines->setTitle(point_ ? SeriesTitle(point_->second) : QStringLiteral("Time series"));
    if (!point_) {
        const QString hint = QStringLiteral("Click a map, or move the pointer over it with Shift held.");
        profile_.readout->setText(hint);
        series_.readout->setText(hint);
    }
    updatePaneButtons();
    profile_.plot->replot(QCustomPlot::rpQueuedReplot);
    series_.plot->replot(QCustomPlot::rpQueuedReplot);
}

void ExploreWindow::updatePaneButtons() {
    for (Pane* pane : {&profile_, &series_}) {
        pane->pin->setEnabled(point_.has_value() && static_cast<int>(pane->pins.size()) < kMaxPins);
        pane->clear->setEnabled(!pane->pins.empty());
    }
}

void ExploreWindow::updatePaneReadout(const Pane& pane, QPointF pixel) {
    if (!point_) return;
    const std::optional<double> at = pane.lines->coordAt(pixel);
    if (!at) {
        pane.readout->clear();
        return;
    }
    const bool profile = &pane == &profile_;
    pane.readout->setText(profile ? readoutAt(point_->first, *at) : readoutAt(*at, point_->second));
    lastReadout_ = pane.readout;
}

QString ExploreWindow::profileReadout() const { return profile_.readout->text(); }
QString ExploreWindow::seriesReadout() const { return series_.readout->text(); }

bool ExploreWindow::pinProfile() {
    if (!point_ || static_cast<int>(profile_.pins.size()) >= kMaxPins) return false;
    if (std::find(profile_.pins.begin(), profile_.pins.end(), point_->first) == profile_.pins.end())
        profile_.pins.push_back(point_->first);
    updatePanes();
    return true;
}

bool ExploreWindow::pinSeries() {
    if (!point_ || static_cast<int>(series_.pins.size()) >= kMaxPins) return false;
    if (std::find(series_.pins.begin(), series_.pins.end(), point_->second) == series_.pins.end())
        series_.pins.push_back(point_->second);
    updatePanes();
    return true;
}

void ExploreWindow::clearProfilePins() {
    profile_.pins.clear();
    updatePanes();
}

void ExploreWindow::clearSeriesPins() {
    series_.pins.clear();
    updatePanes();
}

void ExploreWindow::setStatisticsShown(bool shown) { statistics_->setChecked(shown); }

void ExploreWindow::setClimatePeriods(std::vector<ClimateRecord> records) {
    climate_ = std::move(records);
    updatePanes();
}

std::string ExploreWindow::profileCsv() const {
    if (!point_) return {};
    return ProfileCsv(ProfileAt(*data_, point_->first, profileWindow()), data_->twoSets());
}

std::string ExploreWindow::seriesCsv() const {
    if (!point_) return {};
    return SeriesCsv(SeriesAt(*data_, point_->second, seriesWindow()), data_->twoSets());
}

void ExploreWindow::exportPane(const Pane& pane, const QString& path, QSize size, int scale) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == u"csv") {
        if (!point_)
            throw PelorinError("Click a map first: the table is the profile and series of that point",
                               ToFileName(path), 0, PelorinError::Kind::Refused);
        WriteText(path, &pane == &profile_ ? profileCsv() : seriesCsv());
        return;
    }
    pane.plot->replot(QCustomPlot::rpImmediateRefresh);
    ExportPlot(*pane.plot, ToFileName(path), FormatOf(suffix), size, scale);
}

void ExploreWindow::exportProfile(const QString& path, QSize size, int scale) {
    exportPane(profile_, path, size, scale);
}
void ExploreWindow::exportSeries(const QString& path, QSize size, int scale) { exportPane(series_, path, size, scale); }

}  // namespace pelorin
