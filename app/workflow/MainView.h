#pragma once

#include "picture/Canvas.h"

#include <string>

namespace pelorin {

// One picture control of the main window: its raster, its place on the
// window, its visibility, and the column thickness the graph on it was drawn
// with (for the pointer read-out).
struct Picture {
    Picture(int w, int h, int x, int y) : canvas(w, h), left(x), top(y) {}
    Canvas canvas;
    int left, top;
    bool visible = true;
    double colSize = 0.0;
};

// Enabled state of the main window's controls that the workflow switches.
struct EnabledControls {
    bool bttnSelectFiles = false;
    bool bttnDefineLegend = false;
    bool bttnContLeg = false;
    bool bttnShowGraphs = false;
    bool bttnShowAnim = false;
    bool btbttnSavePics = false;
    bool edtImageID = false;
    bool bttnSpecs = false;
};

// Everything the main window shows, as plain data: the actions change this
// model, and the window (or the headless renderer) displays it. The window
// only copies it to its widgets, so every action can run without a window.
struct MainView {
    Picture imgBIG{1000, 550, 32, 181};
    Picture Image1{1000, 300, 32, 181};
    Picture Image2{1000, 300, 32, 530};
    Picture Image3{750, 120, 282, 60};  // legend strip
    Picture Image4{1000, 50, 32, 480};  // climate-period strip
    Picture imgANIM{200, 500, 60, 181};
    Picture imgANIM1{200, 500, 270, 181};

    int itemIndex = -1;  // rdgrpNoGraphs: -1 none, 0 one graph, 1 comparison
    EnabledControls enabled;

    std::string Label1 = "Filename";
    std::string Label2 = "Filename";
    std::string Label3 = "Label3";
    std::string Label4 = "Label4";
    bool Label3Visible = false;
    bool Label4Visible = false;
    std::string lblPos = "lblPos";
    bool lblPosVisible = false;
    bool ProgressBar1Visible = false;
    int progressMin = 0, progressMax = 100, progressPos = 0;
    std::string edtImageIDText = "Image ID";

    // The folder current at start: the open dialog starts here and the
    // pictures are saved here.
    std::string initialFolder;
    // The folder the picture menu last saved to; its save dialog starts
    // there (in initialFolder before the first save).
    std::string pictureMenuFolder;

    // Actions running: more than one only while the animation lets other
    // events run. An animation is running; a stop request asks it to end
    // after the current frame.
    int actionDepth = 0;
    bool animating = false;
    bool stopRequested = false;
};

// Marks an action as running for its length, also when it ends with an error.
// An Animation marks the view as animating; a run started from inside
// another one (a batch run at an activation during a frame) leaves the outer
// run's flags as they were, so a stop request made meanwhile still reaches
// the outer run.
class RunningAction {
public:
    enum Kind { Handler, Animation };
    explicit RunningAction(MainView& view, Kind kind = Handler);
    ~RunningAction();
    RunningAction(const RunningAction&) = delete;
    RunningAction& operator=(const RunningAction&) = delete;

private:
    MainView& view_;
    bool outerAnimation_ = false;
};

// Paints every picture white and leaves pen and brush white.
void ClearImages(MainView& view);

}  // namespace pelorin
