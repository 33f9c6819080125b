/*
 * Draws the graphs of the selected data files with their legend, axes and climate strip into the
 * view's pictures. The legend comes first because the colour rules are made from the state it is
 * read into. Each graph pass then returns the column thickness and geometry that its axes need,
 * and the last geometry places the climate strip. The thickness is also stored on the picture for
 * the pointer read-out.
 */
#include "app/workflow/ShowGraphs.h"

#include "render/Axes.h"
#include "render/CellColor.h"
#include "render/ClimateStrip.h"
#include "render/GraphPass.h"
#include "legend/LegendFile.h"
#include "legend/LegendStrip.h"

namespace pelorin {

// The legend is read back from its file on every drawing, so the strip shows
// exactly what the cells are coloured by.
void DrawLegend(ProgramState& state, MainView& view, const std::optional<std::string>& legendPath) {
    // The class legend must be in the state before ShowLegend runs, as NoLegend is taken from
    // there. A continuous legend reads no file and is told whether two graphs are chosen.
    if (!state.ContLeg) {
        ReadLegend(legendPath.value_or(LegendPath(state.DataFileName1)), state);
        ShowLegend(view.Image3.canvas, state, state.NoLegend);
    } else {
        ShowContLegend(view.Image3.canvas, state, view.itemIndex == 1);
    }
}

void Do_bttnShowGraphsClick(ProgramState& state, MainView& view, Platform& platform,
                            const std::optional<std::string>& legendPath) {
    // The legend and climate strips are whitened too but aren't in the list of pictures hidden
    // next, so they keep their visibility until redrawn.
    ClearImages(view);
    for (Picture* p : {&view.Image1, &view.Image2, &view.imgBIG, &view.imgANIM, &view.imgANIM1}) p->visible = false;
    view.ProgressBar1Visible = false;
    view.Label3Visible = false;
    view.Label4Visible = false;
    // The old pictures disappear before the drawing starts.
    platform.repaintNow();

    DrawLegend(state, view, legendPath);
    // One call draws the first file at both sizes, whichever is shown. The two results have their
    // own geometry and thickness and must not be swapped, or axes and read-out would no longer fit
    // the cells.
    const GraphPassPair first = ShowGraphSingleAndComparison(
        view.imgBIG.canvas, view.Image1.canvas, state, state.DataFileName1, CellColorRule::For(state, 1));

    view.imgBIG.colSize = first.single.ColSize;
    ShowAxes(view.imgBIG.canvas, state, first.single.geometry, first.single.ColSize, state.DataFileName1,
             state.Eenheden1);
    view.imgBIG.visible = view.itemIndex == 0;

    view.Image1.colSize = first.comparison.ColSize;
    ShowAxes(view.Image1.canvas, state, first.comparison.geometry, first.comparison.ColSize, state.DataFileName1,
             state.Eenheden1);
    // Not the same test as in Pointer.cpp: with itemIndex -1 this picture is shown, yet gives no
    // read-out.
    view.Image1.visible = view.itemIndex != 0;
    // The climate strip follows the time scale of the last graph drawn.
    PlotGeometry lastGraph = first.comparison.geometry;

    if (!state.DataFileName2.empty()) {
        view.Image2.visible = false;
        DrawLegend(state, view, legendPath);
        const GraphPass second = ShowGraph(view.Image2.canvas, state, state.DataFileName2,
                                           CellColorRule::For(state, 2), GraphKind::Comparison);
        view.Image2.colSize = second.ColSize;
        ShowAxes(view.Image2.canvas, state, second.geometry, second.ColSize, state.DataFileName2, state.Eenheden2);
        view.Image2.visible = true;
        lastGraph = second.geometry;
    }

    ShowAge(view.Image4.canvas, state, lastGraph);
    view.Image4.visible = true;
    // Reached only once everything is drawn: an exception on the way leaves both controls as they
    // were.
    view.enabled.btbttnSavePics = true;
    view.enabled.edtImageID = true;
}

}  // namespace pelorin
