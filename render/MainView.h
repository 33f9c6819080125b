#pragma once

#include "Canvas.h"

#include <string>

namespace pelorin {

// One picture control of the main window: its raster and visibility, and the
// column thickness the graph on it was drawn with (for the pointer read-out).
struct Picture {
    Picture(int w, int h) : canvas(w, h) {}
    Canvas canvas;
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
    Picture imgBIG{1000, 550};
    Picture Image1{1000, 300};
    Picture Image2{1000, 300};
    Picture Image3{750, 120};   // legend strip
    Picture Image4{1000, 50};   // climate-period strip
    Picture imgANIM{200, 500};
    Picture imgANIM1{200, 500};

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

    // An animation is running; a close request asks it to end.
    bool animating = false;
    bool stopRequested = false;
};

// Paints every picture white and leaves pen and brush white.
void ClearImages(MainView& view);

}  // namespace pelorin
