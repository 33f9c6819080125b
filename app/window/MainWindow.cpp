/*
 * Connects the main window's widgets to a plain model, view_, and to the shared program state.
 * Most clicks, keys, drops and activations pass through runAction, which admits one action at a
 * time, lets the workflow functions change the model and then copies it to the widgets with
 * syncFromModel. The window also serves those functions as their platform for dialogs, messages,
 * repainting and event processing. Events keep arriving during an animation, so new actions are
 * refused, while a close or an activation is remembered and carried out by afterOutermostAction.
 */
#include "app/window/MainWindow.h"

#include "windowkit/WindowKit.h"
#include "app/workflow/OpenFiles.h"
#include "app/workflow/SaveImages.h"
#include "app/workflow/ShowAnimation.h"
#include "picture/QtText.h"

#include "picture/Canvas.h"
#include "app/workflow/ShowGraphs.h"
#include "legend/window/LegendWindow.h"
#include "app/window/PictureBox.h"
#include "app/window/PictureMenu.h"
#include "app/workflow/Figures.h"
#include "effects/window/TfrmSpecs.h"
#include "app/workflow/Workflow.h"
#include "app/workflow/ExploreApply.h"
#include "explore/window/ExploreWindow.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QThread>

namespace pelorin {

namespace {

constexpr int kClientWidth = 1061;
constexpr int kClientHeight = 742;
// Label3 grows to the left as its text gets longer: its right edge stays
// next to the progress bar.
constexpr int kLabel3Right = 496 + 33;

// The "Save Images" glyph: a diskette, in colour when enabled and in greys
// when disabled.
QPixmap DiskGlyph(bool enabled) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    const QColor body = enabled ? QColor(0, 0, 128) : QColor(128, 128, 128);
    const QColor label = enabled ? QColor(255, 255, 255) : QColor(224, 224, 224);
    const QColor shutter = enabled ? QColor(192, 192, 192) : QColor(176, 176, 176);
    // The painting order matters: the later rectangles lie on the body, and the last one cuts a
    // slot in the shutter by painting it in the body colour.
    p.fillRect(1, 1, 14, 14, body);
    p.fillRect(3, 2, 10, 6, label);
    p.fillRect(5, 10, 6, 5, shutter);
    p.fillRect(8, 11, 2, 3, body);
    p.setPen(enabled ? QColor(128, 128, 128) : QColor(192, 192, 192));
    p.drawLine(4, 4, 11, 4);
    p.drawLine(4, 6, 11, 6);
    return pixmap;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const char* caption, int x, int y, int w, int h) {
    auto* button = new QPushButton(QString::fromLatin1(caption), parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(x, y, w, h);
    return button;
}

QLabel* MakeLabel(QWidget* parent, const char* name, const char* caption, int x, int y) {
    auto* label = new QLabel(QString::fromLatin1(caption), parent);
    label->setObjectName(QString::fromLatin1(name));
    // File paths are shown as they are, never as markup.
    label->setTextFormat(Qt::PlainText);
    label->move(x, y);
    label->adjustSize();
    return label;
}

// Leaves an unchanged label alone, so syncing the labels at every animation frame or mouse move
// causes no needless layout and paint.
void SetLabel(QLabel* label, const std::string& text) {
    const QString t = FromUtf8(text);
    if (label->text() != t) {
        label->setText(t);
        label->adjustSize();
    }
}

}  // namespace

TfrmPelorin::TfrmPelorin(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      state_(std::make_unique<ProgramState>()) {
    setObjectName(QStringLiteral("frmPelorin"));
    setWindowTitle(QStringLiteral("Kiv Graphs"));
    // The shipped window font, so the captions fit their controls whatever
    // fonts the machine has.
    setFont(WindowFont());
    move(132, 0);
    resize(kClientWidth, kClientHeight);
    setAcceptDrops(true);

    // The controls must exist before the first sync, which uses their pointers, and FormCreate
    // sets model values that this sync then shows.
    createControls();
    FormCreate();
    syncFromModel();
}

TfrmPelorin::~TfrmPelorin() = default;

void TfrmPelorin::FormCreate() {
    view_.initialFolder = ToFileName(QDir::currentPath());
    state_->YearStep = 10;
    state_->DelayStep = 5;
    frmLegend = new TfrmLegend(*state_, this);
    frmSpecs = new TfrmSpecs(*state_, this);
    // Any picture can be saved as a figure later from its context menu.
    RecordPictures(view_);
}

void TfrmPelorin::createControls() {
    // The menu handler keeps a reference to model, so only a long-lived picture, such as a member
    // of view_, may be passed in.
    auto picture = [this](Picture& model, const char* name) {
        auto* box = new PictureBox(model, this);
        box->setObjectName(QString::fromLatin1(name));
        box->move(model.left, model.top);
        box->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(box, &QWidget::customContextMenuRequested, this, [this, box, &model](QPoint at) {
            // Inside the running-action guard: a save during the animation
            // must not start a second action on the state it is using.
            // Exploring opens its own window once the menu is closed.
            const bool exploring = canExplore();
            bool explore = false;
            runAction([&] { explore = ShowPictureMenu(this, *state_, view_, model, box->mapToGlobal(at), exploring); });
            // Only a flag leaves the guarded action, because exploreData returns at once while an
            // action is running. A refused action leaves it false.
            if (explore) exploreData();
        });
        return box;
    };

    // Pictures and labels, lowest first: later siblings lie above earlier ones.
    Image4 = picture(view_.Image4, "Image4");
    Image2 = picture(view_.Image2, "Image2");
    Image1 = picture(view_.Image1, "Image1");
    imgBIG = picture(view_.imgBIG, "imgBIG");
    Label1 = MakeLabel(this, "Label1", "Filename", 193, 20);
    Label2 = MakeLabel(this, "Label2", "Filename", 193, 44);
    Image3 = picture(view_.Image3, "Image3");
    lblPos = MakeLabel(this, "lblPos", "lblPos", 392, 0);
    imgANIM = picture(view_.imgANIM, "imgANIM");
    Label3 = MakeLabel(this, "Label3", "Label3", 496, 197);
    Label3->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Label4 = MakeLabel(this, "Label4", "Label4", 955, 197);
    imgANIM1 = picture(view_.imgANIM1, "imgANIM1");

    QPalette navy = lblPos->palette();
    navy.setColor(QPalette::WindowText, QColor(0, 0, 128));
    lblPos->setPalette(navy);

    Image1->onMouseMove = [this](QPoint p) { pictureMouseMove(PointerSource::Image1, Image1, p); };
    Image2->onMouseMove = [this](QPoint p) { pictureMouseMove(PointerSource::Image2, Image2, p); };
    imgBIG->onMouseMove = [this](QPoint p) { pictureMouseMove(PointerSource::imgBIG, imgBIG, p); };
    imgANIM->onMouseMove = [this](QPoint p) { pictureMouseMove(PointerSource::imgANIM, imgBIG, p); };
    imgANIM1->onMouseMove = [this](QPoint p) { pictureMouseMove(PointerSource::imgANIM1, imgBIG, p); };

    // The controls lie above all pictures and labels.
    rdgrpNoGraphs = new QGroupBox(QStringLiteral(" No. of Kiv Graphs "), this);
    rdgrpNoGraphs->setObjectName(QStringLiteral("rdgrpNoGraphs"));
    rdgrpNoGraphs->setGeometry(7, 2, 185, 65);
    rdgrpButtons = new QButtonGroup(rdgrpNoGraphs);
    const char* items[2] = {"1", "2 (comparison)"};
    for (int i = 0; i < 2; ++i) {
        rdgrpItems[i] = new QRadioButton(QString::fromLatin1(items[i]), rdgrpNoGraphs);
        rdgrpItems[i]->setObjectName(QStringLiteral("rdgrpNoGraphsItem%1").arg(i));
        rdgrpItems[i]->setGeometry(8, 18 + 21 * i, 170, 19);
        rdgrpButtons->addButton(rdgrpItems[i], i);
    }
    // idClicked is not sent for setChecked, so syncRadioGroup can set the buttons without starting
    // an action here.
    connect(rdgrpButtons, &QButtonGroup::idClicked, this, [this](int id) { rdgrpNoGraphsClick(id); });

    bttnSelectFiles = MakeButton(this, "bttnSelectFiles", "Select Kiv file(s)", 5, 75, 137, 25);
    bttnDefineLegend = MakeButton(this, "bttnDefineLegend", "Define Legend", 5, 102, 137, 25);
    bttnContLeg = MakeButton(this, "bttnContLeg", "Continuous grayscale", 142, 102, 137, 25);
    bttnShowGraphs = MakeButton(this, "bttnShowGraphs", "Show Kiv graphs", 5, 129, 137, 25);
    bttnShowAnim = MakeButton(this, "bttnShowAnim", "Show animation", 142, 129, 137, 25);
    btbttnSavePics = MakeButton(this, "btbttnSavePics", "Save Images", 5, 156, 137, 25);
    QIcon disk;
    disk.addPixmap(DiskGlyph(true), QIcon::Normal);
    disk.addPixmap(DiskGlyph(false), QIcon::Disabled);
    btbttnSavePics->setIcon(disk);
    btbttnSavePics->setIconSize(QSize(16, 16));

    edtImageID = new QLineEdit(QStringLiteral("Image ID"), this);
    edtImageID->setObjectName(QStringLiteral("edtImageID"));
    edtImageID->setGeometry(149, 157, 89, 21);
    // textEdited reports typing but not setText, so syncFromModel can write the field without this
    // handler running.
    connect(edtImageID, &QLineEdit::textEdited, this,
            [this](const QString& text) { view_.edtImageIDText = ToUtf8(text); });

    bttnSpecs = MakeButton(this, "bttnSpecs", "Special Effects", 784, 24, 97, 25);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(535, 192, 410, 20);
    ProgressBar1->setTextVisible(false);

    connect(bttnSelectFiles, &QPushButton::clicked, this, [this] { bttnSelectFilesClick(); });
    connect(bttnDefineLegend, &QPushButton::clicked, this, [this] { bttnDefineLegendClick(); });
    connect(bttnContLeg, &QPushButton::clicked, this, [this] { bttnContLegClick(); });
    connect(bttnShowGraphs, &QPushButton::clicked, this, [this] { bttnShowGraphsClick(); });
    connect(bttnShowAnim, &QPushButton::clicked, this, [this] { bttnShowAnimClick(); });
    auto* stop = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(stop, &QShortcut::activated, this, [this] { stopAnimation(); });
    connect(btbttnSavePics, &QPushButton::clicked, this, [this] { btbttnSavePicsClick(); });
    // Keys for the buttons' jobs, acting only where the button would.
    auto key = [this](QKeyCombination keys, auto&& slot) {
        auto* shortcut = new QShortcut(QKeySequence(keys), this);
        connect(shortcut, &QShortcut::activated, this, slot);
    };
    key(Qt::CTRL | Qt::Key_O, [this] { if (bttnSelectFiles->isEnabled()) bttnSelectFilesClick(); });
    key(Qt::CTRL | Qt::Key_S, [this] { if (btbttnSavePics->isEnabled()) btbttnSavePicsClick(); });
    key(Qt::CTRL | Qt::Key_E, [this] { exploreData(); });
    connect(bttnSpecs, &QPushButton::clicked, this, [this] { bttnSpecsClick(); });

    QWidget* tabOrder[] = {rdgrpItems[0], rdgrpItems[1], bttnDefineLegend, bttnSelectFiles,
                           bttnShowGraphs, btbttnSavePics, edtImageID, bttnContLeg,
                           bttnSpecs, bttnShowAnim, ProgressBar1};
    for (std::size_t i = 1; i < std::size(tabOrder); ++i) setTabOrder(tabOrder[i - 1], tabOrder[i]);
}

// Shows the model's choice; an index other than 0 or 1 stands for no choice, so both buttons are
// cleared.
void TfrmPelorin::syncRadioGroup() {
    const int item = view_.itemIndex;
    if (item == 0 || item == 1) {
        rdgrpItems[item]->setChecked(true);
    } else {
        // An exclusive group refuses to uncheck its last checked button.
        rdgrpButtons->setExclusive(false);
        rdgrpItems[0]->setChecked(false);
        rdgrpItems[1]->setChecked(false);
        rdgrpButtons->setExclusive(true);
    }
}

void TfrmPelorin::syncLabels() {
    SetLabel(Label1, view_.Label1);
    SetLabel(Label2, view_.Label2);
    SetLabel(Label3, view_.Label3);
    // SetLabel may have changed the width, so the move has to follow it. The right edge is 529: a
    // label 60 pixels wide is placed at x 469, one 100 wide at 429.
    Label3->move(kLabel3Right - Label3->width(), Label3->y());
    SetLabel(Label4, view_.Label4);
    SetLabel(lblPos, view_.lblPos);
    Label3->setVisible(view_.Label3Visible);
    Label4->setVisible(view_.Label4Visible);
    lblPos->setVisible(view_.lblPosVisible);
}

// Copies the model to the widgets and never the other way, so it can also be called in the middle
// of an action. A state changed on a widget alone, such as a radio button checked by a refused
// click, is set back here.
void TfrmPelorin::syncFromModel() {
    const std::pair<PictureBox*, const Picture*> pictures[] = {
        {imgBIG, &view_.imgBIG}, {Image1, &view_.Image1}, {Image2, &view_.Image2},
        {Image3, &view_.Image3}, {Image4, &view_.Image4}, {imgANIM, &view_.imgANIM},
        {imgANIM1, &view_.imgANIM1}};
    for (const auto& [box, model] : pictures) {
        box->setVisible(model->visible);
        box->updateIfChanged();
    }

    const EnabledControls& e = view_.enabled;
    bttnSelectFiles->setEnabled(e.bttnSelectFiles);
    bttnDefineLegend->setEnabled(e.bttnDefineLegend);
    bttnContLeg->setEnabled(e.bttnContLeg);
    bttnShowGraphs->setEnabled(e.bttnShowGraphs);
    bttnShowAnim->setEnabled(e.bttnShowAnim);
    btbttnSavePics->setEnabled(e.btbttnSavePics);
    edtImageID->setEnabled(e.edtImageID);
    bttnSpecs->setEnabled(e.bttnSpecs);

    syncRadioGroup();
    syncLabels();

    // The range goes first because QProgressBar ignores a value outside its current range.
    ProgressBar1->setRange(view_.progressMin, view_.progressMax);
    ProgressBar1->setValue(view_.progressPos);
    ProgressBar1->setVisible(view_.ProgressBar1Visible);

    const QString id = FromUtf8(view_.edtImageIDText);
    // setText moves the cursor to the end, so text that already matches is left alone while the
    // user types.
    if (edtImageID->text() != id) edtImageID->setText(id);
}

// Runs work as the window's one action and then brings the widgets up to date. False means that
// another action was running and work was not called; true means only that it was started, since a
// failure is reported through the callback. The call is synchronous, so work may capture the
// caller's locals by reference. activation marks the call made by FormActivate.
bool TfrmPelorin::runAction(const std::function<void()>& work, bool activation) {
    // The animation lets clicks through while it runs; they must neither
    // start a second action on the state it is using nor crash.
    if (view_.actionDepth > 0) {
        // The refused click may have changed its widget already, as a radio button does, so the
        // widgets are set back to the model.
        syncFromModel();
        return false;
    }
    {
        // This block ends the guard before afterOutermostAction runs, which does nothing while
        // actionDepth is above zero.
        RunningAction running(view_);
        RunHandler(this, work, [this, activation](const std::string& message) {
            syncFromModel();
            // The message box re-activates the window when it closes; after a
            // failed batch run that activation must not start it over.
            const bool pending = activationPending_;
            showMessage(message);
            if (activation) activationPending_ = pending;
        });
    }
    for (const std::string& warning : TakeNulByteWarnings(*state_)) showMessage(warning);
    syncFromModel();
    afterOutermostAction();
    return true;
}

// Catches up on what was put off while an action ran. A pending close wins: the function then
// returns without starting a pending activation.
void TfrmPelorin::afterOutermostAction() {
    if (view_.actionDepth > 0) return;
    if (closePending_) {
        closePending_ = false;
        // Posted rather than called, so the handlers now on the stack return before the window
        // closes.
        QMetaObject::invokeMethod(this, [this] { close(); }, Qt::QueuedConnection);
        return;
    }
    if (activationPending_) {
        activationPending_ = false;
        // By the time the posted call runs the window may have lost the focus, so that is tested
        // inside it.
        QMetaObject::invokeMethod(
            this, [this] { if (isActiveWindow()) FormActivate(); }, Qt::QueuedConnection);
    }
}

// A refused activation leaves a mark for afterOutermostAction, which brings it here again; several
// refused ones become a single one.
void TfrmPelorin::FormActivate() {
    // Activations that arrive while an action runs (a dialog of it closing,
    // the animation's event loop) are handled once it has finished.
    if (!runAction([this] { pelorin::FormActivate(*state_, view_, *this, batchGuard_); }, true))
        activationPending_ = true;
}

bool TfrmPelorin::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate) FormActivate();
    return QWidget::event(event);
}

// Closing at once would pull the state from under the running action, so the event is ignored and
// afterOutermostAction closes the window later.
void TfrmPelorin::closeEvent(QCloseEvent* event) {
    if (view_.actionDepth > 0) {
        // Ask the running animation to end; the window closes once it has.
        view_.stopRequested = true;
        closePending_ = true;
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

namespace {

// The local files of a drop, or nothing when it holds anything else or more
// files than a comparison takes.
QStringList DroppedDataFiles(const QMimeData* data) {
    QStringList files;
    if (!data || !data->hasUrls()) return {};
    for (const QUrl& url : data->urls()) {
        // One address that is not a local file turns down the whole drop, so part of a selection
        // is never opened by itself.
        if (!url.isLocalFile()) return {};
        files << url.toLocalFile();
    }
    return files.size() <= 2 ? files : QStringList();
}

}  // namespace

void TfrmPelorin::dragEnterEvent(QDragEnterEvent* event) {
    if (!DroppedDataFiles(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void TfrmPelorin::dropEvent(QDropEvent* event) {
    const QStringList files = DroppedDataFiles(event->mimeData());
    if (files.isEmpty()) return;
    event->acceptProposedAction();
    // The drop's source waits for the answer; the files open once it has it.
    QMetaObject::invokeMethod(this, [this, files] { openDataFiles(files); }, Qt::QueuedConnection);
}

void TfrmPelorin::openDataFiles(const QStringList& paths) {
    std::vector<std::string> files;
    for (const QString& path : paths) files.push_back(ToFileName(path));
    runAction([this, &files] { Do_OpenDataFiles(*state_, view_, *this, files); });
}

void TfrmPelorin::rdgrpNoGraphsClick(int item) {
    runAction([this, item] {
        // The choice goes into the model inside the action, so a click refused during an animation
        // changes nothing there and runAction's sync restores the old button.
        view_.itemIndex = item;
        Do_rdgrpNoGraphsClick(*state_, view_);
    });
}

void TfrmPelorin::bttnSelectFilesClick() {
    runAction([this] { Do_bttnSelectFilesClick(*state_, view_, *this); });
}

void TfrmPelorin::bttnDefineLegendClick() {
    runAction([this] { Do_bttnDefineLegendClick(*state_, view_, *this); });
}

void TfrmPelorin::bttnContLegClick() {
    runAction([this] { Do_bttnContLegClick(*state_, view_); });
}

void TfrmPelorin::bttnShowGraphsClick() {
    runAction([this] { Do_bttnShowGraphsClick(*state_, view_, *this); });
}

void TfrmPelorin::bttnShowAnimClick() {
    // A second click is the way out of a long run, as Esc is.
    if (view_.animating) {
        // This must come before runAction, which would refuse the click while the animation is
        // running.
        stopAnimation();
        return;
    }
    runAction([this] { Do_bttnShowAnimClick(*state_, view_, *this); });
}

void TfrmPelorin::stopAnimation() {
    // The run ends after the frame it is showing.
    if (view_.animating) view_.stopRequested = true;
}

void TfrmPelorin::btbttnSavePicsClick() {
    runAction([this] {
        const SaveResult result = SavePictures(*state_, view_, view_.initialFolder, view_.edtImageIDText);
        showMessage(result.message);
    });
}

void TfrmPelorin::bttnSpecsClick() {
    runAction([this] { Do_bttnSpecsClick(view_, *this); });
}

// Does not go through runAction, so the readout keeps working during an animation. Only the labels
// are synced, which keeps frequent mouse moves cheap.
void TfrmPelorin::pictureMouseMove(PointerSource source, PictureBox* cursorOn, QPoint local) {
    view_.lblPosVisible = true;
    cursorOn->setCursor(Qt::CrossCursor);
    try {
        // No caption leaves the last one standing; only an exception clears it.
        if (auto caption = PointerReadoutAt(*state_, view_, source, local.x(), local.y())) view_.lblPos = *caption;
    } catch (const std::exception&) {
        // A position whose numbers cannot be formed has nothing to report.
        view_.lblPos.clear();
    }
    syncLabels();
}

// A comparison, item 1, needs both file names; with one graph or no choice the first name is
// enough. TotalRows above 0 is required in either case.
bool TfrmPelorin::canExplore() const {
    const ProgramState& s = *state_;
    if (s.DataFileName1.empty() || s.TotalRows <= 0) return false;
    return view_.itemIndex != 1 || !s.DataFileName2.empty();
}

// Raises the open Explore window when it still shows the current inputs, and otherwise replaces it
// with a new one. A call during an action is dropped without a message, so a caller inside an
// action has to wait until it has ended.
void TfrmPelorin::exploreData() {
    if (view_.actionDepth > 0) return;
    if (!canExplore()) {
        showMessage("Select the data file(s) first.");
        return;
    }
    // The open window keeps its zoom, pins and colours unless its files
    // changed since it read them.
    if (auto* open = qobject_cast<ExploreWindow*>(explore_.data()); open && ShowsSameInputs(*open, *state_, view_.itemIndex == 1)) {
        open->show();
        open->raise();
        open->activateWindow();
        return;
    }
    // The old window goes before the new one is opened, so a failed open leaves none;
    // openExploreSession does it the other way round.
    if (explore_) explore_->close();
    RunHandler(this, [this] {
        auto apply = [this](double older, double younger, double bottom) {
            // The Explore window calls this after exploreData has returned, so the lambda captures
            // this and none of the locals. accepted stays false when runAction refuses or the work
            // fails before its result is stored, and the caller is then told no.
            bool accepted = false;
            runAction([&] { accepted = Do_ApplyExploreWindow(*state_, view_, *this, older, younger, bottom); });
            // The window is set either way; without a legend there is nothing to draw yet.
            if (accepted && !view_.enabled.bttnShowGraphs)
                showMessage("The time and depth window is set. The graphs are drawn once a legend is chosen "
                            "(\"Define Legend\" or \"Continuous grayscale\").");
            return accepted;
        };
        // Queued because exploreData may close the very window that is asking; its handler returns
        // first.
        auto reopen = [this] { QMetaObject::invokeMethod(this, [this] { exploreData(); }, Qt::QueuedConnection); };
        explore_ = OpenExploreWindow(*state_, view_.itemIndex == 1, apply, this, reopen);
        explore_->show();
        explore_->raise();
        explore_->activateWindow();
    });
}

void TfrmPelorin::openExploreSession(const QString& path) {
    if (view_.actionDepth > 0) return;
    std::vector<std::string> warnings;
    ExploreWindow* opened = nullptr;
    RunHandler(this, [&] {
        // Warnings are collected and not shown here, so that their message boxes come after the
        // opened window is on screen.
        opened = OpenExploreSession(ToFileName(path), this, [&](const std::string& w) { warnings.push_back(w); });
    });
    if (!opened) return;
    ExploreWindow::rememberSession(path);
    // Reached only with a new window in hand: a session that cannot be opened leaves the earlier
    // window as it was.
    if (explore_) explore_->close();
    explore_ = opened;
    opened->show();
    opened->raise();
    opened->activateWindow();
    for (const std::string& w : warnings) showMessage(w);
}

std::optional<std::string> TfrmPelorin::askDataFile(const std::string& title) {
    const QString path = QFileDialog::getOpenFileName(
        this, FromUtf8(title), FromFileName(view_.initialFolder),
        QStringLiteral("Time/depth data file (*.asg *.kvr *.kvq);;All files (*)"));
    if (path.isEmpty()) return std::nullopt;
    return ToFileName(path);
}

// exec blocks in the dialog's own event loop. Closing the dialog activates this window again,
// which becomes a pending activation if an action is still running.
bool TfrmPelorin::showLegendEditor() { return frmLegend->exec() == QDialog::Accepted; }

void TfrmPelorin::showSpecialEffects(bool twoGraphs) { frmSpecs->run(twoGraphs); }

void TfrmPelorin::showMessage(const std::string& text) { ShowMessageBox(this, text); }

void TfrmPelorin::repaintNow() {
    // The controls schedule a paint only where something changed; painting
    // those now, and nothing else, keeps an animation frame to its own
    // pictures, bar and labels.
    syncFromModel();
    // Only update requests are delivered, so no click or key can slip in during the repaint;
    // processEvents is the call that admits them.
    QCoreApplication::sendPostedEvents(window(), QEvent::UpdateRequest);
}

// Clicks, keys and a close arrive here in the middle of a run and re-enter this object. runAction
// and closeEvent hold them off by actionDepth, while stopAnimation gets through and sets the flag
// that ends the run.
void TfrmPelorin::processEvents() { QCoreApplication::processEvents(); }

void TfrmPelorin::sleepMs(int ms) {
    // The test also protects the cast: a negative delay would become a huge unsigned wait. The
    // window handles no events while it sleeps, so a long delay holds up Esc and clicks.
    if (ms > 0) QThread::msleep(static_cast<unsigned long>(ms));
}

}  // namespace pelorin
