/*
 * Builds the Explore window and turns input into drawings: maps of one or two data sets and their
 * difference, beside a profile and a series through a chosen point. Handlers change view_ or
 * colors_ inside guarded(), which puts both back when a step throws. A changed view is drawn by
 * showState(), changed colours by applyColors(), and both call refill() for new map images. The
 * sources, the maps and the windows from view_ share one index, with the data sets first and the
 * difference last, so their order must stay the same.
 */
#include "explore/window/ExploreWindow.h"


#include "core/NumberText.h"
#include "core/PelorinError.h"
#include "core/Threads.h"
#include "picture/QtText.h"
#include "windowkit/WindowKit.h"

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
#include <QScreen>
#include <QStandardItemModel>
#include <QPushButton>
#include <QRubberBand>
#include <QShortcut>
#include <QSplitter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <new>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace pelorin {

namespace {

// The window's list, in the order it shows them.
constexpr ColorMapKind kKinds[] = {ColorMapKind::Classes, ColorMapKind::Viridis, ColorMapKind::Cividis,
                                   ColorMapKind::Grey, ColorMapKind::Diverging};

// The place in kKinds is also the place in the combo box, which is filled from it. A kind that is
// not listed falls back to 1, Viridis.
int IndexOf(ColorMapKind kind) {
    for (int i = 0; i < 5; ++i)
        if (kKinds[i] == kind) return i;
    return 1;
}

// A press that moves less than this (Manhattan pixels) before its release
// is a click, not a pan.
constexpr int kClickSlack = 4;

// Compares with lower case, so callers lower the suffix first; "PNG" as typed would end up as PDF,
// as an unknown or empty suffix does.
PlotFormat FormatOf(const QString& suffix) {
    return suffix == u"svg" ? PlotFormat::Svg : suffix == u"png" ? PlotFormat::Png : PlotFormat::Pdf;
}

}  // namespace

// Needs at least one data set, since the first source supplies data_. The order matters: the
// controls read data_, setCount_ and classes_, the maps need plot_ from the controls, and the
// first drawing needs the view.
ExploreWindow::ExploreWindow(std::vector<std::unique_ptr<MapSource>> sets, std::unique_ptr<MapSource> difference,
                             ColorMap classes, ApplyToMain apply, QWidget* parent)
    : QWidget(parent, Qt::Window), sources_(std::move(sets)), apply_(std::move(apply)),
      classes_(std::move(classes)) {
    setObjectName(QStringLiteral("ExploreWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    // Counted before the difference is appended, so it is the number of data sets; more sources
    // than this means that there is a difference map.
    setCount_ = static_cast<int>(sources_.size());
    data_ = sources_.front()->data();
    raw_ = data_;
    if (difference) sources_.push_back(std::move(difference));
    QStringList names;
    for (int i = 0; i < setCount_; ++i) names << sources_[i]->title();
    setWindowTitle(QStringLiteral("Explore \u2013 ") + names.join(QStringLiteral(", ")));
    buildControls();

    // Every map shows one window over the extent of all of them.
    std::vector<ZoomLimits> limits;
    // Two data sets with a difference make three maps, numbered 0 to 2. Their limits are collected
    // in the same order, so that window i of the view belongs to map i.
    for (std::size_t i = 0; i < sources_.size(); ++i) {
        limits.push_back(sources_[i]->limits());
        auto map = std::make_unique<MapPlot>(*plot_, static_cast<int>(i));
        map->setTitle(sources_[i]->title());
        maps_.push_back(std::move(map));
    }
    view_ = std::make_unique<ExploreView>(limits);
    watchState();
    // Before showState(), because the images are painted with the colours the sources hold at that
    // moment.
    applyColors();
    showState();
    // Within the screen's available area, whatever its size.
    QSize size(1300, setCount_ > 1 ? 1000 : 800);
    if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen()) {
        const QRect room = screen->availableGeometry();
        // The frame's title bar and borders come on top of the size asked.
        size = size.boundedTo(QSize(room.width() - 16, room.height() - 48)).expandedTo(QSize(400, 300));
        resize(size);
        // In the same example the window starts 33 pixels from the left and (728 - 680 - 32) / 2 =
        // 8 from the top.
        move(room.topLeft() + QPoint((room.width() - size.width()) / 2, (room.height() - size.height() - 32) / 2));
    } else {
        resize(size);
    }
}

ExploreWindow::~ExploreWindow() = default;

// Runs before view_ and maps_ exist. Starting values are therefore set before the signals are
// connected, and the drawing methods that a plot's signals can reach early check for missing parts
// themselves.
void ExploreWindow::buildControls() {
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    layout->addLayout(bar);
    // bar is pointed at the second row further down, while the file menu belongs in the first.
    QBoxLayout* topBar = bar;

    bar->addWidget(new QLabel(QStringLiteral("Colours:"), this));
    colorMap_ = new QComboBox(this);
    colorMap_->setObjectName(QStringLiteral("colourMap"));
    for (ColorMapKind k : kKinds) colorMap_->addItem(QString::fromLatin1(ColorMapName(k).data(), int(ColorMapName(k).size())));
    colorMap_->setCurrentIndex(IndexOf(colors_.kind));
    if (classes_.kind() != ColorMapKind::Classes) {
        // Without legend classes every value would take one colour.
        if (auto* model = qobject_cast<QStandardItemModel*>(colorMap_->model())) {
            // Disabled rather than left out, so that the entries keep the same indices as kKinds.
            QStandardItem* item = model->item(IndexOf(ColorMapKind::Classes));
            item->setEnabled(false);
            item->setToolTip(QStringLiteral("Define a legend in the main window first: its classes colour this map."));
        }
    }
    bar->addWidget(colorMap_);
    bar->addWidget(new QLabel(QStringLiteral("Centre:"), this));
    center_ = new QLineEdit(QStringLiteral("0"), this);
    center_->setObjectName(QStringLiteral("centre"));
    center_->setMaximumWidth(70);
    // The text readNumber() returns to if the first entry typed is not a number.
    center_->setProperty("pelorinLastNumber", center_->text());
    bar->addWidget(center_);
    log_ = new QCheckBox(QStringLiteral("Log"), this);
    log_->setObjectName(QStringLiteral("log"));
    bar->addWidget(log_);
    sharedBox_ = new QCheckBox(QStringLiteral("Shared range"), this);
    sharedBox_->setObjectName(QStringLiteral("sharedRange"));
    sharedBox_->setChecked(colors_.shared);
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
    // A second row: the colour limits and the view's buttons.
    bar = new QHBoxLayout;
    layout->addLayout(bar);
    // The colour limits of each set (empty: the data's own).
    for (int i = 0; i < setCount_; ++i) {
        // Two data sets give "Min 1:" and "Min 2:", a single one plain "Min:".
        const QString n = setCount_ > 1 ? QStringLiteral(" %1").arg(i + 1) : QString();
        bar->addWidget(new QLabel(QStringLiteral("Min") + n + u':', this));
        low_[i] = new QLineEdit(this);
        low_[i]->setObjectName(QStringLiteral("low%1").arg(i + 1));
        bar->addWidget(low_[i]);
        bar->addWidget(new QLabel(QStringLiteral("Max") + n + u':', this));
        high_[i] = new QLineEdit(this);
        high_[i]->setObjectName(QStringLiteral("high%1").arg(i + 1));
        bar->addWidget(high_[i]);
        for (QLineEdit* e : {low_[i], high_[i]}) {
            e->setMaximumWidth(70);
            e->setPlaceholderText(QStringLiteral("data"));
            // Both fields are read whichever was edited, because the limits are set as a pair; a
            // bad number in either leaves the settings alone. setColorLimits() counts the sets
            // from 1.
            connect(e, &QLineEdit::editingFinished, this, [this, i] {
                guarded([&] {
                    std::optional<double> low, high;
                    if (!readNumber(low_[i], low, true) || !readNumber(high_[i], high, true)) return;
                    setColorLimits(i + 1, low, high);
                });
            });
        }
    }
    auto* robust = new QPushButton(QStringLiteral("Robust range"), this);
    robust->setObjectName(QStringLiteral("robustRange"));
    robust->setToolTip(QStringLiteral("Colour limits at the 2nd and 98th percentile of the values shown"));
    bar->addWidget(robust);
    bar->addStretch(1);
    auto* applyButton = new QPushButton(QStringLiteral("Apply to main window"), this);
    applyButton->setObjectName(QStringLiteral("applyToMain"));
    // Without a callback to the main window there is nothing to apply to.
    applyButton->setEnabled(static_cast<bool>(apply_));
    bar->addWidget(applyButton);
    auto* exportButton = new QPushButton(QStringLiteral("Export\u2026"), this);
    exportButton->setObjectName(QStringLiteral("export"));
    bar->addWidget(exportButton);
    buildSessionControls(addFileMenu(topBar));

    buildAnalysisControls(layout);

    // The maps with the series below them, the profile beside both.
    auto* across = new QSplitter(Qt::Horizontal, this);
    auto* down = new QSplitter(Qt::Vertical, across);
    plot_ = new QCustomPlot(down);
    plot_->setObjectName(QStringLiteral("explorePlot"));
    // Sends move events with no button pressed too, which the read-out and the Shift pointer need.
    plot_->setMouseTracking(true);
    // A click on a map leaves the keys (Home, Back, Ctrl+C) with the maps,
    // not with the centre's edit box.
    plot_->setFocusPolicy(Qt::ClickFocus);
    // Turns off the plot's own dragging and zooming; the handlers connected below do both through
    // view_, so that all maps move together.
    plot_->setInteractions({});
    // Takes out the axis rectangle a new QCustomPlot starts with, leaving the layout to the maps.
    plot_->plotLayout()->clear();
    down->addWidget(plot_);
    down->addWidget(buildPane(series_, LineKind::Series));
    // The series takes the maps' x whenever the maps are laid out anew, and
    // checks it before each of its own drawings, so no resize or zoom leaves
    // it a layout behind.
    connect(plot_, &QCustomPlot::afterLayout, this, [this] { alignSeries(); });
    connect(series_.plot, &QCustomPlot::beforeReplot, this, [this] { alignSeries(); });
    down->setStretchFactor(0, 3);
    down->setStretchFactor(1, 1);
    across->addWidget(down);
    across->addWidget(buildPane(profile_, LineKind::Profile));
    across->setStretchFactor(0, 3);
    across->setStretchFactor(1, 1);
    if (setCount_ > 1) {
        placement_ = new QLabel(QString::fromStdString(PlacementText(*data_)), this);
        placement_->setObjectName(QStringLiteral("placement"));
        placement_->setTextFormat(Qt::PlainText);
        placement_->setWordWrap(true);
        layout->addWidget(placement_);
    }
    layout->addWidget(across, 1);

    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("status"));
    status_->setTextFormat(Qt::PlainText);
    status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(status_);

    // A child of the plot, so its geometry is in the same pixels as the plot's mouse events.
    band_ = new QRubberBand(QRubberBand::Rectangle, plot_);

    // The index is -1 when nothing is selected; the clamp keeps the look-up inside the list.
    connect(colorMap_, &QComboBox::currentIndexChanged, this,
            [this](int i) { guarded([&] { setColorKind(kKinds[std::clamp(i, 0, 4)]); }); });
    connect(center_, &QLineEdit::editingFinished, this, [this] {
        guarded([&] {
            std::optional<double> centre;
            if (!readNumber(center_, centre, false)) return;
            colors_.center = *centre;
            applyColors();
        });
    });
    connect(log_, &QCheckBox::toggled, this, [this](bool on) {
        guarded([&] {
            colors_.log = on;
            applyColors();
        });
    });
    connect(sharedBox_, &QCheckBox::toggled, this, [this](bool on) { guarded([&] { setSharedRange(on); }); });
    connect(robust, &QPushButton::clicked, this, [this] { guarded([&] { robustRange(); }); });
    // The colour dialog gives an invalid colour when it is cancelled, and nothing changes then.
    connect(missingButton_, &QPushButton::clicked, this, [this] {
        const QColor c =
            QColorDialog::getColor(QColor::fromRgb(missingColor_), this, QStringLiteral("Missing colour"));
        if (c.isValid()) guarded([&] { setMissingColor(c.rgb()); });
    });
    connect(homeButton, &QPushButton::clicked, this, [this] { guarded([&] { home(); }); });
    connect(backButton, &QPushButton::clicked, this, [this] { guarded([&] { back(); }); });
    connect(applyButton, &QPushButton::clicked, this, [this] {
        guarded([&] {
            // Stops here if a file has changed, even when the user chose to read it again, so old
            // data are not applied by this click.
            if (!checkInputs()) return;
            if (!applyToMainWindow()) {
                message("The main window cannot show this time and depth window.");
            } else if (view_->shown().top > 0) {
                message("The main window shows depth from 0 mm: it now shows 0 to " +
                        ToUtf8(TickText(view_->shown().bottom)) + " mm.");
            }
        });
    });
    // Cancelling the file dialog or the size dialog ends the export before anything is written.
    connect(exportButton, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getSaveFileName(
            this, QStringLiteral("Export view"), QString(),
            QStringLiteral("PDF figure (*.pdf);;SVG figure (*.svg);;PNG picture (*.png)"));
        if (path.isEmpty()) return;
        const std::optional<ExportSize> size = askExportSize(path, plot_->size());
        if (!size) return;
        guarded([&] { exportTo(path, size->size, size->scale); });
    });

    auto shortcut = [this](const QKeySequence& keys, auto&& slot) {
        auto* s = new QShortcut(keys, this);
        connect(s, &QShortcut::activated, this, slot);
    };
    shortcut(QKeySequence(Qt::Key_Home), [this] { guarded([&] { home(); }); });
    shortcut(QKeySequence(Qt::ALT | Qt::Key_Left), [this] { guarded([&] { back(); }); });
    shortcut(QKeySequence(Qt::Key_Backspace), [this] { guarded([&] { back(); }); });
    // The read-out of the cell last under the pointer (on a map or a pane),
    // to paste into notes or a spreadsheet without retyping its digits.
    shortcut(QKeySequence::Copy, [this] {
        // Before the first read-out there is no last label and the status line is used. An empty
        // label leaves the clipboard as it was.
        const QLabel* shown = lastReadout_ ? lastReadout_ : status_;
        if (!shown->text().isEmpty()) QGuiApplication::clipboard()->setText(shown->text());
    });

    connect(plot_, &QCustomPlot::mouseWheel, this, [this](QWheelEvent* e) { guarded([&] { plotWheel(e); }); });
    connect(plot_, &QCustomPlot::mousePress, this, [this](QMouseEvent* e) { guarded([&] { plotPress(e); }); });
    connect(plot_, &QCustomPlot::mouseMove, this, [this](QMouseEvent* e) { guarded([&] { plotMove(e); }); });
    connect(plot_, &QCustomPlot::mouseRelease, this, [this](QMouseEvent* e) { guarded([&] { plotRelease(e); }); });
    // The first click of the pair has already set the point. The release after the double click
    // finds no map in dragMap_ and does nothing.
    connect(plot_, &QCustomPlot::mouseDoubleClick, this, [this](QMouseEvent*) { guarded([&] { home(); }); });
    plot_->installEventFilter(this);
}

// Fills one Pane with its plot, buttons and read-out and returns the box that holds them. The kind
// decides names, sizes and the extras of the profile.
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
        // One check box for the window, made with the profile pane; it is checked before it is
        // connected, so that building does not draw.
        statistics_ = new QCheckBox(QStringLiteral("Window mean, min\u2013max"), box);
        statistics_->setObjectName(QStringLiteral("statistics"));
        statistics_->setChecked(true);
        buttons->addWidget(statistics_);
        connect(statistics_, &QCheckBox::toggled, this, [this] { guarded([&] { updatePanes(); }); });
    }
    buttons->addStretch(1);
    auto* exportButton = new QPushButton(QStringLiteral("Export…"), box);
    exportButton->setObjectName(profile ? QStringLiteral("exportProfile") : QStringLiteral("exportSeries"));
    buttons->addWidget(exportButton);

    // On a row of its own: the pane keeps the narrow width it had.
    if (profile) layout->addWidget(windowStatsButton(box), 0, Qt::AlignLeft);
    pane.readout = new QLabel(box);
    pane.readout->setObjectName(profile ? QStringLiteral("profileReadout") : QStringLiteral("seriesReadout"));
    pane.readout->setTextFormat(Qt::PlainText);
    pane.readout->setTextInteractionFlags(Qt::TextSelectableByMouse);
    pane.readout->setWordWrap(true);
    layout->addWidget(pane.readout);

    // The handlers keep this address, so the Pane must outlive its widgets and stay in place. The
    // address also tells the two panes apart elsewhere.
    Pane* p = &pane;
    connect(pane.pin, &QPushButton::clicked, this,
            [this, profile] { guarded([&] { profile ? pinProfile() : pinSeries(); }); });
    connect(pane.clear, &QPushButton::clicked, this,
            [this, profile] { guarded([&] { profile ? clearProfilePins() : clearSeriesPins(); }); });
    connect(pane.plot, &QCustomPlot::mouseMove, this,
            [this, p](QMouseEvent* e) { guarded([&] { updatePaneReadout(*p, e->position()); }); });
    connect(exportButton, &QPushButton::clicked, this, [this, p, profile] {
        const QString crossings = QStringLiteral("Crossing depths CSV table (*.csv)");
        QString filter;
        const QString path = QFileDialog::getSaveFileName(
            this, profile ? QStringLiteral("Export profile") : QStringLiteral("Export series"), QString(),
            QStringLiteral("CSV table (*.csv);;PDF figure (*.pdf);;SVG figure (*.svg);;PNG picture (*.png)") +
                (profile ? QString() : QStringLiteral(";;") + crossings),
            &filter);
        if (path.isEmpty()) return;
        // Both tables end in .csv, so the chosen filter, not the suffix, says which one is meant.
        if (filter == crossings) {
            guarded([&] { exportCrossing(path); });
            return;
        }
        // A table has no picture size, so the dialog is skipped for it and the size on the screen
        // is passed along unused.
        std::optional<ExportSize> size = ExportSize{p->plot->size(), 1};
        if (QFileInfo(path).suffix().toLower() != u"csv") size = askExportSize(path, p->plot->size());
        if (!size) return;
        guarded([&] { exportPane(*p, path, size->size, size->scale); });
    });
    return box;
}

// The refill is queued because a filter runs before the plot has handled its own resize. The event
// is passed on as usual.
bool ExploreWindow::eventFilter(QObject* watched, QEvent* event) {
    // A new size needs images of the new size once the layout has settled.
    if ((watched == plot_ || watched == series_.plot) && event->type() == QEvent::Resize)
        QMetaObject::invokeMethod(this, [this] { guarded([&] { refill(); }); }, Qt::QueuedConnection);
    return QWidget::eventFilter(watched, event);
}

// Looks for changed files when the user comes back to the window. The call is queued so that a
// question box does not open inside the handling of the activation.
bool ExploreWindow::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate && inputsChanged_)
        QMetaObject::invokeMethod(this, [this] { guarded([&] { checkInputs(); }); }, Qt::QueuedConnection);
    return QWidget::event(event);
}

void ExploreWindow::setInputsCheck(InputsChanged changed, std::function<void()> reread) {
    inputsChanged_ = std::move(changed);
    reread_ = std::move(reread);
}

// Without a check installed the files count as unchanged.
bool ExploreWindow::inputsChanged() const { return inputsChanged_ && inputsChanged_(); }

// True means that nothing changed and the caller may go on. Every other case gives false, also
// after the files were read again, and the caller drops its step.
bool ExploreWindow::checkInputs() {
    if (!inputsChanged()) return true;
    // One question at a time: activating the window again while it is
    // asked does not ask twice.
    if (asking_) return false;
    asking_ = true;
    const std::string question = "A data file shown here changed since it was read. Read the files again?";
    bool again = false;
    // When set, ask_ answers in place of the message box.
    if (ask_) {
        again = ask_(question);
    } else {
        again = QMessageBox::question(this, QStringLiteral("Pelorin"), FromUtf8(question)) == QMessageBox::Yes;
    }
    asking_ = false;
    if (again && reread_) reread_();
    return false;
}

void ExploreWindow::message(const std::string& text) {
    if (messages_)
        messages_(text);
    else
        ShowMessageBox(this, text);
}

// Runs one step of the window and undoes its effect on the view and the colour settings if it
// fails; the error goes to message(). Returns whether the step was done. Handlers go through here
// so that an exception does not reach Qt's event loop.
bool ExploreWindow::guarded(const std::function<void()>& step) {
    std::optional<ExploreView> view;
    std::optional<ColorSettings> colours;
    const bool done = RunHandler(
        this,
        [&] {
            // The copies are made inside the handler, so running out of memory here is reported
            // too. The colours are copied last: if they are present, both copies are, and if not,
            // the step never ran and there is nothing to put back.
            view.emplace(*view_);
            colours.emplace(colors_);
            step();
        },
        [this](const std::string& text) { message(text); });
    if (done || !colours) return done;
    // The view as it was before the step; drawing it needs no more memory
    // than it had.
    *view_ = std::move(*view);
    colors_ = *colours;
    // The controls show the settings kept, not the ones refused.
    for (QWidget* w : std::initializer_list<QWidget*>{log_, sharedBox_, colorMap_}) w->blockSignals(true);
    // With signals blocked, since a handler run from here would start another guarded step in the
    // middle of this recovery.
    log_->setChecked(colors_.log);
    sharedBox_->setChecked(colors_.shared);
    colorMap_->setCurrentIndex(IndexOf(colors_.kind));
    for (QWidget* w : std::initializer_list<QWidget*>{log_, sharedBox_, colorMap_}) w->blockSignals(false);
    try {
        applyColors();
        showState();
    } catch (const std::exception&) {
        // Shown once already; the next step draws again.
    }
    return false;
}

// Empty text, where allowed, gives true and no value; a finite number gives true and is remembered
// on the field. For anything else the user is told, the field returns to its last good text and
// the result is false. A field that has held no good number yet becomes blank.
bool ExploreWindow::readNumber(QLineEdit* field, std::optional<double>& value, bool emptyAllowed) {
    const QString text = field->text().trimmed();
    if (text.isEmpty() && emptyAllowed) {
        value.reset();
        return true;
    }
    value = ParseDecimalText(ToUtf8(text));
    // Infinity and NaN are turned down like text, since no colour range can be built on them.
    if (value && std::isfinite(*value)) {
        field->setProperty("pelorinLastNumber", text);
        return true;
    }
    value.reset();
    message("\"" + ToUtf8(text) + "\" is not a number: type a number with a point, such as 4.5.");
    field->setText(field->property("pelorinLastNumber").toString());
    return false;
}

// Setting the box emits its signal, which calls this method again through the handler. The box
// agrees by then, so the second call goes no deeper. A call that comes from the box itself skips
// this.
void ExploreWindow::setColorKind(ColorMapKind kind) {
    colors_.kind = kind;
    if (colorMap_->currentIndex() != IndexOf(kind)) colorMap_->setCurrentIndex(IndexOf(kind));
    applyColors();
}

// The check box is handled like the colour map's box: the comparison ends the round trip through
// its signal.
void ExploreWindow::setSharedRange(bool shared) {
    colors_.shared = shared;
    if (sharedBox_->isChecked() != shared) sharedBox_->setChecked(shared);
    applyColors();
}

void ExploreWindow::setMissingColor(QRgb colour) {
    // Forces full opacity, as applySession() does.
    missingColor_ = colour | 0xFF000000u;
    applyColors();
}

// The sets count from 1, and other numbers are clamped to 1 or 2. An empty limit leaves that end
// to the data and shows as a blank field. With one data set the second pair of fields does not
// exist, hence the null checks.
void ExploreWindow::setColorLimits(int set, std::optional<double> low, std::optional<double> high) {
    const auto i = static_cast<std::size_t>(std::clamp(set, 1, 2) - 1);
    colors_.low[i] = low;
    colors_.high[i] = high;
    const auto text = [](std::optional<double> v) { return v ? TickText(*v) : QString(); };
    if (QLineEdit* e = low_[i]) e->setText(text(low));
    if (QLineEdit* e = high_[i]) e->setText(text(high));
    applyColors();
}

// Turns the robust range into ordinary limits, which then stay put when the view moves.
void ExploreWindow::robustRange() {
    // The settings' robust rule over the shown values, taken over as limits.
    ColorSettings robust = colors_;
    // Set on a copy, so the window's own settings do not become robust. The old range and limits
    // are cleared there, or they would decide the result.
    robust.robust = true;
    robust.range.reset();
    robust.low = {};
    robust.high = {};
    const std::vector<ValueRange> ranges = MapRanges(robust, shownSets(), view_->views());
    // All ranges were computed before the loop, so setting the first set's limits cannot shift the
    // second's. A shared range is one range, kept as the limits of set 1.
    for (int i = 0; i < (colors_.shared ? 1 : setCount_); ++i)
        setColorLimits(i + 1, ranges[static_cast<std::size_t>(i)].min, ranges[static_cast<std::size_t>(i)].max);
}

// The pointers lead into data_, so they are fetched for each use and must not be kept past a
// change of it. Two sets in the window require that data_ holds the second.
std::vector<const ExploreDataSet*> ExploreWindow::shownSets() const {
    std::vector<const ExploreDataSet*> sets{&data_->set1};
    if (setCount_ > 1) sets.push_back(&*data_->set2);
    return sets;
}

void ExploreWindow::applyColors() {
    // Refused (a log scale without positive values) before anything changes.
    const std::vector<const ExploreDataSet*> sets = shownSets();
    // The window of the difference map, last in the list, is cut off, because the ranges come from
    // the data sets alone.
    const std::vector<ValueRange> ranges =
        MapRanges(colors_, sets, std::span<const ViewWindow>(view_->views()).first(sets.size()));
    for (int i = 0; i < setCount_; ++i) {
        ColorMap m = SetColorMap(colors_, ranges[static_cast<std::size_t>(i)], classes_);
        m.setMissingColor(missingColor_);
        sources_[i]->setColors(m);
    }
    // The difference: diverging about 0 over a range symmetric about it.
    if (sources_.size() > static_cast<std::size_t>(setCount_)) {
        // The difference has its own map and range, so the chosen colour map does not reach it;
        // the missing colour does.
        ColorMap m = DifferenceColorMap(DifferenceRange(colors_, *data_));
        m.setMissingColor(missingColor_);
        sources_.back()->setColors(m);
    }
    // With a shared range the first pair of fields stands for both sets, so the second is locked.
    if (setCount_ > 1 && high_[1]) {
        low_[1]->setEnabled(!colors_.shared);
        high_[1]->setEnabled(!colors_.shared);
    }
    for (std::size_t i = 0; i < maps_.size(); ++i) maps_[i]->setColorBar(sources_[i]->colorBar());
    refill();
}

// Paints each map's shown window at the size it has on the screen, then gives the map the same
// window for its axes, so image and axes agree.
void ExploreWindow::refill() {
    const Views& views = view_->views();
    for (std::size_t i = 0; i < maps_.size(); ++i) {
        const QRect r = maps_[i]->axisRect()->rect();
        // Images are made in device pixels: a map of 500 by 300 on a screen with ratio 1.5 gets
        // 750 by 450. The lower bound of 1 covers a map that has no size yet.
        const qreal ratio = plot_->devicePixelRatioF();
        maps_[i]->setImage(sources_[i]->fill(views[i], QSize(std::max(1, int(r.width() * ratio)),
                                                              std::max(1, int(r.height() * ratio)))));
        maps_[i]->setView(views[i]);
    }
    drawIsolines();
    // Queued, so that several refills in one step end in one drawing.
    plot_->replot(QCustomPlot::rpQueuedReplot);
    alignSeries();
}

void ExploreWindow::alignSeries() {
    // Signals of the plots can come here while the window is still being built.
    if (!series_.lines || maps_.empty()) return;
    // The series' plot rectangle spans the same x as the maps' (which one
    // margin group keeps in line): a year lies at one x in all of them.
    QCPAxisRect* rect = series_.lines->axisRect();
    const QRect map = maps_.front()->axisRect()->rect();
    // How far the series plot lies to the right of the maps' plot, measured in the window they
    // share.
    const int shift = series_.plot->mapTo(this, QPoint()).x() - plot_->mapTo(this, QPoint()).x();
    // The axis rectangle spans the pane's whole width, whatever its last
    // layout was.
    const QRect outer = series_.plot->viewport();
    // A map from 60 to 780 and a pane from 0 to 799 with no shift need margins of 60 and 19. If
    // the pane began 10 pixels further right, the left margin would be 50.
    const int left = map.left() - shift - outer.left();
    const int right = outer.right() - (map.right() - shift);
    // A map that reaches past the pane cannot be matched by margins, so the series keeps the
    // layout it has.
    if (left < 0 || right < 0 || map.isEmpty()) return;
    // The sides must be out of the automatic margins, or the next layout would replace the values
    // set here.
    rect->setAutoMargins(QCP::msTop | QCP::msBottom);
    const QMargins m = rect->margins();
    // This method also runs just before each drawing of the series, so asking for a new drawing
    // without a change would go on without end.
    if (m.left() != left || m.right() != right) {
        rect->setMargins(QMargins(left, m.top(), right, m.bottom()));
        series_.plot->replot(QCustomPlot::rpQueuedReplot);
    }
}

// Brings everything that follows the view up to date: images, crosshairs and panes. It does not
// call applyColors(), so panning or zooming keeps the colour ranges.
void ExploreWindow::showState() {
    // Before the axis rects have a size, laying out once gives the images
    // their pixels.
    if (maps_.front()->axisRect()->rect().isEmpty()) plot_->replot(QCustomPlot::rpImmediateRefresh);
    refill();
    for (auto& map : maps_) map->setCrosshair(view_->point());
    updatePanes();
}

void ExploreWindow::showView(const ViewWindow& window) {
    view_->show(window);
    showState();
}

// The map's number is not needed, since one zoom moves all maps.
void ExploreWindow::zoomAbout(int, double year, double depth, double factor) {
    view_->zoomAbout(year, depth, factor);
    showState();
}

// The map must be a valid index, which plotWheel() checks. The read-out is renewed last, because
// after the zoom a different cell may lie under a pointer that has not moved.
void ExploreWindow::wheelAt(int map, QPointF pixel, double notches, ExploreView::Clock::time_point now) {
    view_->wheel(maps_[map]->yearAt(pixel.x()), maps_[map]->depthAt(pixel.y()), notches, now);
    showState();
    updateReadout(pixel);
}

void ExploreWindow::home() {
    view_->home();
    showState();
}

void ExploreWindow::back() {
    // With no earlier view to return to, nothing is drawn again.
    if (view_->back()) showState();
}

// The top of the window is not passed on, as the main window shows depth from 0. False means that
// there is no callback or that it refused.
bool ExploreWindow::applyToMainWindow() {
    if (!apply_) return false;
    const ViewWindow& v = view_->shown();
    return apply_(v.older, v.younger, v.bottom);
}

// Empty when the dialog is cancelled; callers then write nothing.
std::optional<ExportSize> ExploreWindow::askExportSize(const QString& path, QSize onScreen) {
    ExportSizeDialog dialog(onScreen, QFileInfo(path).suffix().toLower() == u"png", this);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.choice();
}

// Swaps in images of every cell, draws them to the file and puts the screen's images back, on
// success and on failure alike.
void ExploreWindow::exportTo(const QString& path, QSize size, int scale) {
    const PlotFormat format = FormatOf(QFileInfo(path).suffix().toLower());
    // Every cell of the shown windows, for this export only.
    std::vector<CellImage> shown;
    for (std::size_t i = 0; i < maps_.size(); ++i) {
        shown.push_back(maps_[i]->image());
        // The empty size asks for every cell instead of an image fitted to the screen.
        maps_[i]->setImage(sources_[i]->fill(view_->views()[i], QSize()));
    }
    try {
        std::string why;
        const std::string suffix = ToUtf8(QFileInfo(path).suffix().toLower());
        // A view without a command is still exported; its file then records an empty argument
        // list, and the reason is not shown.
        const auto command = viewCommand(&why, suffix, size, scale);
        ExportPlot(*plot_, ToFileName(path), format, size, scale,
                   exportMetadata(command.value_or(std::vector<std::string>{})));
    } catch (...) {
        // The screen's images go back before the error does, so the recovery in guarded() does not
        // find the large ones still in place.
        for (std::size_t i = 0; i < maps_.size(); ++i) maps_[i]->setImage(std::move(shown[i]));
        throw;
    }
    for (std::size_t i = 0; i < maps_.size(); ++i) maps_[i]->setImage(std::move(shown[i]));
    plot_->replot(QCustomPlot::rpQueuedReplot);
#if defined(__GLIBC__)
    // The export's images of every cell (up to a few hundred MB) are freed;
    // after so large a block the allocator keeps up to twice its size of
    // freed memory for later, which a long session of exports would never
    // give back. Hand it back to the system now.
    malloc_trim(0);
#endif
}

// Gives -1 between the maps and on their titles and colour bars; callers test for it before they
// index maps_.
int ExploreWindow::mapAt(QPointF pixel) const {
    for (std::size_t i = 0; i < maps_.size(); ++i)
        if (maps_[i]->axisRect()->rect().contains(pixel.toPoint())) return static_cast<int>(i);
    return -1;
}

QString ExploreWindow::statusText() const { return status_->text(); }
QString ExploreWindow::placementText() const { return placement_ ? placement_->text() : QString(); }

// Index 1 is the second data set and not the difference, which comes after the sets. Empty text
// stays empty, so no anomaly title appears by itself.
QString ExploreWindow::readoutAt(double year, double depth) const {
    const std::string text = setCount_ == 1
                                 ? ReadoutText(sources_[0]->cellAt(year, depth))
                                 : ReadoutText(sources_[0]->cellAt(year, depth), sources_[1]->cellAt(year, depth));
    // An anomaly says what it is measured against.
    return QString::fromStdString(text.empty() ? text : text + AnomalyTitle(anomaly_));
}

void ExploreWindow::updateReadout(QPointF pixel) {
    readoutPixel_ = pixel;
    const int m = mapAt(pixel);
    if (m < 0) {
        // The status line stays the last read-out while blank, so Ctrl+C copies nothing while the
        // pointer is off the maps.
        status_->clear();
        writeState();
        return;
    }
    // The cell painted under the pointer, by the rule the image was filled with.
    const auto [year, depth] = maps_[m]->pointAt(pixel);
    status_->setText(readoutAt(year, depth));
    lastReadout_ = status_;
    writeState();
}

void ExploreWindow::plotWheel(QWheelEvent* event) {
    const QPointF at = event->position();
    const int m = mapAt(at);
    if (m < 0) return;
    // An ordinary wheel sends 120 for one notch; a finer device sending 30 gives a quarter step.
    // Sideways scrolling has no y part and is ignored.
    const double steps = event->angleDelta().y() / 120.0;
    if (steps == 0) return;
    wheelAt(m, at, steps, ExploreView::Clock::now());
}

// Starts a drag and notes its map and pixel for plotMove() and plotRelease(). The right button, or
// the left with Ctrl, draws a rectangle; the plain left button pans; others start nothing.
void ExploreWindow::plotPress(QMouseEvent* event) {
    dragMap_ = mapAt(event->position());
    if (dragMap_ < 0) return;
    dragStart_ = event->position();
    const bool rect = event->button() == Qt::RightButton ||
                      (event->button() == Qt::LeftButton && (event->modifiers() & Qt::ControlModifier));
    if (rect) {
        drag_ = Drag::Rect;
        band_->setGeometry(QRect(dragStart_.toPoint(), QSize()));
        band_->show();
    } else if (event->button() == Qt::LeftButton) {
        drag_ = Drag::Pan;
        // The press may still turn out to be a click. The pan is begun in the view all the same,
        // and plotRelease() ends it in either case.
        panning_ = false;
        view_->startPan();
        // The pan's years and mm are taken on the axes as they were at its start.
        const MapPlot& m = *maps_[dragMap_];
        // What one pixel is worth in years and mm: 400 years across 800 pixels make 0.5. It is
        // fixed for the whole drag, because the axes themselves move while panning.
        dragScale_ = {m.yearAt(dragStart_.x() + 1) - m.yearAt(dragStart_.x()),
                      m.depthAt(dragStart_.y() + 1) - m.depthAt(dragStart_.y())};
    }
}

void ExploreWindow::plotMove(QMouseEvent* event) {
    const QPointF at = event->position();
    // A move of 2 and 1 pixels is still a click, one of 3 and 1 is a pan. Once set, the flag holds
    // until the release, so returning to the start does not make a click of it.
    if (drag_ == Drag::Pan && dragMap_ >= 0 && !panning_ && (at - dragStart_).manhattanLength() >= kClickSlack)
        panning_ = true;
    // With Shift held and no button down, the point follows the pointer and the panes with it.
    if (drag_ == Drag::None && (event->modifiers() & Qt::ShiftModifier)) {
        if (const int m = mapAt(at); m >= 0) setPointAt(m, at);
    }
    if (drag_ == Drag::Pan && dragMap_ >= 0 && panning_) {
        // The distance from the start of the drag, not from the last event. With 0.5 years per
        // pixel, a pointer 20 pixels to the right gives panBy() -10 years, so the data follow the
        // pointer.
        const QPointF moved = dragStart_ - at;
        view_->panBy(moved.x() * dragScale_.first, moved.y() * dragScale_.second);
        showState();
    } else if (drag_ == Drag::Rect) {
        // Normalized, because a drag up or to the left would give a negative size.
        band_->setGeometry(QRect(dragStart_.toPoint(), at.toPoint()).normalized());
    }
    updateReadout(at);
}

void ExploreWindow::plotRelease(QMouseEvent* event) {
    const Drag was = drag_;
    // Reset before the work below, so that a step that throws does not leave the window dragging.
    drag_ = Drag::None;
    if (dragMap_ < 0) return;
    const QPointF at = event->position();
    if (was == Drag::Pan) {
        view_->endPan();
        // A click counts where the button went down, not where it came up a few pixels later.
        if (!panning_) setPointAt(dragMap_, dragStart_);
        panning_ = false;
    } else if (was == Drag::Rect) {
        band_->hide();
        // A rectangle this small is taken for a slip and does not zoom.
        if ((at - dragStart_).manhattanLength() >= kClickSlack) {
            const MapPlot& m = *maps_[dragMap_];
            view_->zoomToRect(m.yearAt(dragStart_.x()), m.depthAt(dragStart_.y()), m.yearAt(at.x()),
                              m.depthAt(at.y()));
            showState();
        }
    }
    dragMap_ = -1;
}

void ExploreWindow::setPointAt(int map, QPointF pixel) {
    // The point is the cell under the pointer: its row's year and its
    // column's middle, so the panes are titled by the data's own numbers.
    auto [year, depth] = maps_[map]->pointAt(pixel);
    const CellAt cell = sources_[map]->cellAt(year, depth);
    // A cell from 10 to 12 mm sets the point at 11 mm, wherever in it the pointer is. Outside the
    // cells the pointer's own position is kept.
    if (cell.inside) {
        year = cell.year;
        depth = (cell.top + cell.bottom) / 2;
    }
    setPoint(year, depth);
}

// The read-outs are cleared because they describe the old point. The shown window stays the same,
// so the crosshairs and panes are drawn again without a refill of the images.
void ExploreWindow::setPoint(double year, double depth) {
    view_->setPoint(year, depth);
    profile_.readout->clear();
    series_.readout->clear();
    for (auto& map : maps_) map->setCrosshair(view_->point());
    plot_->replot(QCustomPlot::rpQueuedReplot);
    updatePanes();
}

// The indexes are built at the first call, for all sets at once, and kept. An empty statsIndex_
// means not built, so it has to be cleared when data_ is replaced. The sets count from 1.
const WindowStatsIndex& ExploreWindow::statsIndexOf(int set) {
    if (statsIndex_.empty()) {
        // One pass over each data set, the two on two threads.
        std::optional<WindowStatsIndex> index[2];
        const std::size_t sets = data_->set2 ? 2 : 1;
        InTwoHalves(sets, WorthTwoThreads(sets * static_cast<std::size_t>(data_->set1.values().size())),
                    [&](std::size_t first, std::size_t end) {
                        // Each index is written by one thread into its own slot, so no lock is
                        // needed. They move to statsIndex_ after both are done, so a failure here
                        // leaves it empty for the next try.
                        for (std::size_t i = first; i < end; ++i) index[i].emplace(i == 0 ? data_->set1 : *data_->set2);
                    });
        for (std::size_t i = 0; i < sets; ++i) statsIndex_.push_back(std::move(*index[i]));
    }
    return statsIndex_[static_cast<std::size_t>(set - 1)];
}

// Rebuilds both panes from the view, the pins and the statistics box, and queues their drawing.
// The check on entry covers calls made before the panes and the view exist.
void ExploreWindow::updatePanes() {
    if (!profile_.lines || !view_) return;
    const ViewWindow& shown = view_->shown();
    const auto& point = view_->point();
    std::vector<const ExploreDataSet*> sets{&data_->set1};
    if (setCount_ > 1) sets.push_back(&*data_->set2);
    const auto append = [](std::vector<PlotLine>& to, std::vector<PlotLine> from) {
        for (PlotLine& line : from) to.push_back(std::move(line));
    };

    // The profile: each set through its own map's depth window, the axis
    // over all of them.
    const std::span<const ViewWindow> depthWindows(view_->views().data(), sets.size());
    std::vector<PlotLine> lines;
    std::vector<PlotBand> bands;
    // Pins pass their position as the last argument; the line of the current point passes -1.
    for (std::size_t i = 0; i < profilePins().size(); ++i)
        append(lines, PlaceLines(LineKind::Profile, sets, depthWindows, profilePins()[i], static_cast<int>(i)));
    if (point) append(lines, PlaceLines(LineKind::Profile, sets, depthWindows, point->first, -1));
    if (statistics_->isChecked()) {
        for (int s = 1; s <= setCount_; ++s) {
            // Taken over the shown window, so the envelope and the mean change with every pan and
            // zoom.
            const std::vector<WindowStat> stats = statsIndexOf(s).statistics(shown);
            PlotBand band = EnvelopeOf(stats);
            band.name = SetLabel(s, setCount_, QStringLiteral("min\u2013max of the window"));
            band.colour = LineColor(s, -1);
            bands.push_back(std::move(band));
            PlotLine mean = MeanLineOf(stats);
            mean.name = SetLabel(s, setCount_, QStringLiteral("mean of the window"));
            mean.colour = LineColor(s, -1);
            // The mean asks for its colour with -1 as the current profile does, so the dashes tell
            // the two apart.
            mean.dashed = true;
            lines.push_back(std::move(mean));
        }
    }
    // The lines are moved out here, which is why the list is cleared before the series uses it
    // again.
    profile_.lines->setLines(std::move(lines), std::move(bands));
    // Each set can have its own depth window, so the axis has to cover them all; the series needs
    // just the shown time window.
    const auto [top, bottom] = SpanOf(LineKind::Profile, depthWindows);
    profile_.lines->setSpan(top, bottom);
    profile_.lines->setTitle(profileTitle());

    // The series through the shown time window.
    lines.clear();
    for (std::size_t i = 0; i < seriesPins().size(); ++i)
        append(lines, seriesLinesAt(seriesPins()[i], static_cast<int>(i)));
    if (point) append(lines, seriesLinesAt(point->second, -1));
    append(lines, crossingLines());
    series_.lines->setLines(std::move(lines));
    series_.lines->setSpan(shown.older, shown.younger);
    series_.lines->setTitle(seriesTitle());
    // Pins and statistics are drawn without a point as well, but a read-out needs one, so the hint
    // takes its place.
    if (!point) {
        const QString hint = QStringLiteral("Click a map, or move the pointer over it with Shift held.");
        profile_.readout->setText(hint);
        series_.readout->setText(hint);
    }
    updatePaneButtons();
    profile_.plot->replot(QCustomPlot::rpQueuedReplot);
    series_.plot->replot(QCustomPlot::rpQueuedReplot);
}

// A line can be pinned while there is a point and room below kMaxPins, and cleared while there is
// at least one pin.
void ExploreWindow::updatePaneButtons() {
    for (Pane* pane : {&profile_, &series_}) {
        const std::vector<double>& pins = pane == &profile_ ? profilePins() : seriesPins();
        pane->pin->setEnabled(point().has_value() && static_cast<int>(pins.size()) < kMaxPins);
        pane->clear->setEnabled(!pins.empty());
    }
}

void ExploreWindow::updatePaneReadout(const Pane& pane, QPointF pixel) {
    // Without a point the pane shows its hint, which must not be wiped by moving the pointer.
    const auto point = view_->point();
    if (!point) return;
    const std::optional<double> at = pane.lines->coordAt(pixel);
    // Empty when the pointer is outside the plotted area.
    if (!at) {
        pane.readout->clear();
        return;
    }
    const bool profile = &pane == &profile_;
    // The pane holds one coordinate of the point fixed and the pointer gives the other: a depth on
    // the profile, a year on the series.
    pane.readout->setText(profile ? readoutAt(point->first, *at) : readoutAt(*at, point->second));
    // From now on Ctrl+C copies this label instead of the status line.
    lastReadout_ = pane.readout;
}

QString ExploreWindow::profileReadout() const { return profile_.readout->text(); }
QString ExploreWindow::seriesReadout() const { return series_.readout->text(); }

bool ExploreWindow::pinProfile() {
    // The result tells the caller whether a pin was added; the panes are drawn again either way.
    const bool pinned = view_->pinProfile();
    updatePanes();
    return pinned;
}

bool ExploreWindow::pinSeries() {
    const bool pinned = view_->pinSeries();
    updatePanes();
    return pinned;
}

void ExploreWindow::clearProfilePins() {
    view_->clearProfilePins();
    updatePanes();
}

void ExploreWindow::clearSeriesPins() {
    view_->clearSeriesPins();
    updatePanes();
}

// Goes through the check box, whose signal redraws the panes; setting the state it already has
// does nothing.
void ExploreWindow::setStatisticsShown(bool shown) { statistics_->setChecked(shown); }

void ExploreWindow::setClimatePeriods(std::vector<ClimateRecord> records) {
    climate_ = std::move(records);
    updatePanes();
}

// The table is computed from data_ at the point's year, not read from the drawn lines, so pins and
// statistics are not in it. Empty without a point, a case exportPane() refuses beforehand.
std::string ExploreWindow::profileCsv() const {
    const auto point = view_->point();
    if (!point) return {};
    return ProfileCsv(ProfileAt(*data_, point->first, view_->profileWindow()), data_->twoSets(), ValueWord(anomaly_));
}

// Takes the same running mean setting as the window, so the table can carry the smoothed values.
std::string ExploreWindow::seriesCsv() const {
    const auto point = view_->point();
    if (!point) return {};
    return SeriesCsv(SeriesShown(*data_, point->second, view_->seriesWindow(), runningMean_), data_->twoSets(),
                     ValueWord(anomaly_));
}

// The suffix decides between a table and a picture. Size and scale matter for pictures alone.
void ExploreWindow::exportPane(const Pane& pane, const QString& path, QSize size, int scale) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == u"csv") {
        // Refused with an explanation, since the table would otherwise be an empty file.
        if (!view_->point())
            throw PelorinError("Click a map first: the table is the profile and series of that point",
                               ToFileName(path), 0, PelorinError::Kind::Refused);
        writeTable(path, &pane == &profile_ ? profileCsv() : seriesCsv());
        return;
    }
    // Drawn at once rather than queued, so that changes still waiting for a drawing are in the
    // exported picture.
    pane.plot->replot(QCustomPlot::rpImmediateRefresh);
    // A pane that shows pins but has no point gets no command; the picture is written all the
    // same, with an empty argument list in its record.
    const auto command = paneCommand(&pane == &profile_, ToUtf8(suffix), size, scale);
    ExportPlot(*pane.plot, ToFileName(path), FormatOf(suffix), size, scale,
               exportMetadata(command.value_or(std::vector<std::string>{})));
}

void ExploreWindow::exportProfile(const QString& path, QSize size, int scale) {
    exportPane(profile_, path, size, scale);
}
void ExploreWindow::exportSeries(const QString& path, QSize size, int scale) { exportPane(series_, path, size, scale); }

}  // namespace pelorin
