#include "explore/window/ExploreWindow.h"

#include "core/NumberText.h"
#include "picture/QtText.h"

#include <qcustomplot.h>

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRubberBand>
#include <QShortcut>
#include <QVBoxLayout>

#include <cmath>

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

}  // namespace

ExploreWindow::ExploreWindow(std::vector<std::unique_ptr<MapSource>> sets, std::unique_ptr<MapSource> difference,
                             ColorMap classes, ApplyToMain apply, QWidget* parent)
    : QWidget(parent, Qt::Window), sources_(std::move(sets)), apply_(std::move(apply)),
      classes_(std::move(classes)) {
    setObjectName(QStringLiteral("ExploreWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    setCount_ = static_cast<int>(sources_.size());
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
    resize(1000, setCount_ > 1 ? 900 : 600);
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

    plot_ = new QCustomPlot(this);
    plot_->setObjectName(QStringLiteral("explorePlot"));
    plot_->setMouseTracking(true);
    // A click on a map leaves the keys (Home, Back, Ctrl+C) with the maps,
    // not with the centre's edit box.
    plot_->setFocusPolicy(Qt::ClickFocus);
    plot_->setInteractions({});
    plot_->plotLayout()->clear();
    layout->addWidget(plot_, 1);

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
        try {
            exportTo(path, plot_->size());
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
    // The read-out of the cell under the pointer, to paste into notes or a
    // spreadsheet without retyping its digits.
    shortcut(QKeySequence::Copy, [this] {
        if (!status_->text().isEmpty()) QGuiApplication::clipboard()->setText(status_->text());
    });

    connect(plot_, &QCustomPlot::mouseWheel, this, &ExploreWindow::plotWheel);
    connect(plot_, &QCustomPlot::mousePress, this, &ExploreWindow::plotPress);
    connect(plot_, &QCustomPlot::mouseMove, this, &ExploreWindow::plotMove);
    connect(plot_, &QCustomPlot::mouseRelease, this, &ExploreWindow::plotRelease);
    connect(plot_, &QCustomPlot::mouseDoubleClick, this, [this](QMouseEvent*) { home(); });
    plot_->installEventFilter(this);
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

void ExploreWindow::exportTo(const QString& path, QSize size) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    const PlotFormat format = suffix == u"svg" ? PlotFormat::Svg : suffix == u"png" ? PlotFormat::Png : PlotFormat::Pdf;
    // Every cell of the shown windows, for this export only.
    std::vector<CellImage> shown;
    for (std::size_t i = 0; i < maps_.size(); ++i) {
        shown.push_back(maps_[i]->image());
        maps_[i]->setImage(sources_[i]->fill(views_[i], QSize()));
    }
    try {
        ExportPlot(*plot_, ToFileName(path), format, size);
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

void ExploreWindow::updateReadout(QPointF pixel) {
    const int m = mapAt(pixel);
    if (m < 0) {
        status_->clear();
        return;
    }
    const double year = maps_[m]->yearAt(pixel.x());
    const double depth = maps_[m]->depthAt(pixel.y());
    std::string text;
    if (setCount_ == 1) {
        text = ReadoutText(sources_[0]->cellAt(year, depth));
    } else {
        text = ReadoutText(sources_[0]->cellAt(year, depth), sources_[1]->cellAt(year, depth));
    }
    status_->setText(QString::fromStdString(text));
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
    }
}

void ExploreWindow::plotMove(QMouseEvent* event) {
    const QPointF at = event->position();
    if (drag_ == Drag::Pan && dragMap_ >= 0) {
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
        if (views_ != dragViews_) history_.push(dragViews_);
    } else if (was == Drag::Rect) {
        band_->hide();
        if ((at - dragStart_).manhattanLength() >= 4) {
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

}  // namespace pelorin
