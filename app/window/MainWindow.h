#pragma once

#include "app/workflow/Batch.h"
#include "app/workflow/MainView.h"
#include "app/workflow/Platform.h"
#include "core/ProgramState.h"
#include "app/workflow/Pointer.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace pelorin {

class PictureBox;
class TfrmLegend;
class TfrmSpecs;

// The main window. It owns the program state and the view model, wires its
// controls to the workflow actions and copies the model to its widgets after
// each of them. Dialogs and message boxes go through the Platform virtuals so
// that a test can answer them.
class TfrmPelorin : public QWidget, public Platform {
    Q_OBJECT

public:
    explicit TfrmPelorin(QWidget* parent = nullptr);
    ~TfrmPelorin() override;

    ProgramState& state() { return *state_; }
    MainView& view() { return view_; }

    // Copies the view model to the widgets.
    void syncFromModel();

    // Chooses one graph (one file) or a comparison (two) and selects the
    // files as the open dialog would; a message box tells what went wrong.
    void openDataFiles(const QStringList& paths);

    // The Explore window of the selected files, opened on top of the main
    // window (or raised when it is open for the same files); a message box
    // says why when files are not selected yet or cannot be read.
    void exploreData();
    // Whether the selected files have been scanned, so Explore can open.
    bool canExplore() const;
    QWidget* exploreWindow() const { return explore_; }
    // The Explore window of a session file (SESSION.pelorin), in place of an
    // open one; a message box says why when it cannot be opened, and names
    // each data file that changed since the session was saved.
    void openExploreSession(const QString& path);

    // Platform
    std::optional<std::string> askDataFile(const std::string& title) override;
    bool showLegendEditor() override;
    void showSpecialEffects(bool twoGraphs) override;
    void showMessage(const std::string& text) override;
    void repaintNow() override;
    void processEvents() override;
    void sleepMs(int ms) override;

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void FormCreate();
    void createControls();

    // Runs one click's work: ignored while another action (an animation)
    // is in progress; errors end the action and are shown in a message box;
    // the widgets show the model afterwards.
    // Returns false when it was not run.
    bool runAction(const std::function<void()>& work, bool activation = false);
    void afterOutermostAction();
    void FormActivate();

    void rdgrpNoGraphsClick(int item);
    void bttnSelectFilesClick();
    void bttnDefineLegendClick();
    void bttnContLegClick();
    void bttnShowGraphsClick();
    void bttnShowAnimClick();
    void stopAnimation();
    void btbttnSavePicsClick();
    void bttnSpecsClick();
    void pictureMouseMove(PointerSource source, PictureBox* cursorOn, QPoint local);

    void syncRadioGroup();
    void syncLabels();

    std::unique_ptr<ProgramState> state_;
    MainView view_;
    BatchGuard batchGuard_;

    bool activationPending_ = false;
    bool closePending_ = false;

    // Controls, in stacking order of the pictures and labels.
    PictureBox* Image4 = nullptr;
    PictureBox* Image2 = nullptr;
    PictureBox* Image1 = nullptr;
    PictureBox* imgBIG = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    PictureBox* Image3 = nullptr;
    QLabel* lblPos = nullptr;
    PictureBox* imgANIM = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    PictureBox* imgANIM1 = nullptr;

    QGroupBox* rdgrpNoGraphs = nullptr;
    QButtonGroup* rdgrpButtons = nullptr;
    QRadioButton* rdgrpItems[2] = {nullptr, nullptr};
    QPushButton* bttnSelectFiles = nullptr;
    QPushButton* bttnDefineLegend = nullptr;
    QPushButton* bttnContLeg = nullptr;
    QPushButton* bttnShowGraphs = nullptr;
    QPushButton* bttnShowAnim = nullptr;
    QPushButton* btbttnSavePics = nullptr;
    QLineEdit* edtImageID = nullptr;
    QPushButton* bttnSpecs = nullptr;
    QProgressBar* ProgressBar1 = nullptr;

    TfrmLegend* frmLegend = nullptr;
    TfrmSpecs* frmSpecs = nullptr;
    QPointer<QWidget> explore_;
};

}  // namespace pelorin
