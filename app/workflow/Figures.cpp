/*
 * Turns the view's pictures into figure files, either one file for each picture or one page with
 * the visible pictures stacked. RecordPictures comes first, before the drawing, because FigureOf
 * looks at the canvas's record to decide whether the data cells are read again from the data file.
 * The parts it builds point to the view's canvases, so the view has to outlive them until
 * WriteFigure returns.
 */
#include "app/workflow/Figures.h"

#include "app/workflow/SaveImages.h"
#include "figure/FigureCells.h"
#include "picture/CanvasRecord.h"

#include <algorithm>

namespace pelorin {

namespace {

// An empty folder leaves the bare name, relative to the current folder; "out" and "out/" both give
// "out/name".
std::string InFolder(const std::string& folder, const std::string& name) {
    std::string path = folder;
    if (!path.empty() && path.back() != '/') path += '/';
    return path + name;
}

}  // namespace

void RecordPictures(MainView& view) {
    // The three graph pictures record with their plot area, which FigureOf later takes as the sign
    // that they hold data cells. It computes the same PlotRect for the cells' target, so the two
    // calls must stay alike.
    for (Picture* p : {&view.imgBIG, &view.Image1, &view.Image2}) {
        Canvas& c = p->canvas;
        c.startRecording(PlotRect(c.width(), c.height()));
    }
    for (Picture* p : {&view.Image3, &view.Image4, &view.imgANIM, &view.imgANIM1}) p->canvas.startRecording();
}

FigurePicture FigureOf(const ProgramState& state, const MainView& view, const Picture& picture) {
    FigurePicture figure;
    figure.canvas = &picture.canvas;
    const Canvas& c = picture.canvas;
    const bool recorded = c.record() && !c.record()->cellArea().isEmpty();
    // Without a record or a cell area the figure carries the canvas alone, and no data file is
    // read.
    if (!recorded) return figure;
    figure.cellTarget = PlotRect(c.width(), c.height());
    // Pictures are told apart by address, so the caller must pass the view's own member; a copy
    // would match no branch and get no cells.
    if (&picture == &view.imgBIG)
        figure.cells = ReadCellImage(state, state.DataFileName1, CellColorRule::For(state, 1), GraphKind::Single);
    else if (&picture == &view.Image1)
        figure.cells = ReadCellImage(state, state.DataFileName1, CellColorRule::For(state, 1), GraphKind::Comparison);
    else if (&picture == &view.Image2 && !state.DataFileName2.empty())
        figure.cells = ReadCellImage(state, state.DataFileName2, CellColorRule::For(state, 2), GraphKind::Comparison);
    return figure;
}

std::vector<std::string> SaveFigures(const ProgramState& state, const MainView& view,
                                     const std::vector<std::pair<const Picture*, std::string>>& pictures,
                                     const std::string& folder, const std::string& prefix, FigureFormat format,
                                     int scale, const FileMetadata& metadata) {
    std::vector<std::string> paths;
    for (const auto& [picture, suffix] : pictures) {
        const std::string path = InFolder(folder, prefix + suffix + FigureExtension(format));
        const Canvas& c = picture->canvas;
        WriteFigure({FigureOf(state, view, *picture)}, QSize(c.width(), c.height()), path, format, scale, true,
                    metadata);
        paths.push_back(path);
    }
    return paths;
}

std::string SaveFigurePage(const ProgramState& state, const MainView& view, const std::string& folder,
                           const std::string& prefix, FigureFormat format, int scale,
                           const FileMetadata& metadata) {
    std::vector<const Picture*> shown;
    if (view.Image3.visible) shown.push_back(&view.Image3);
    for (const Picture* p : {&view.imgBIG, &view.Image1, &view.Image2})
        if (p->visible) shown.push_back(p);
    if (view.imgANIM.visible) shown.push_back(&view.imgANIM);
    if (view.Image4.visible) shown.push_back(&view.Image4);

    // Stacked in the window's order, each keeping its distance from the
    // window's left edge; the animation's second picture stands beside the
    // first as it does on screen.
    const int left = std::min({view.imgBIG.left, view.Image3.left, view.imgANIM.left});
    std::vector<FigurePicture> parts;
    int y = 0, width = 0;
    for (const Picture* p : shown) {
        FigurePicture part = FigureOf(state, view, *p);
        part.at = QPoint(p->left - left, y);
        int right = part.at.x() + p->canvas.width();
        parts.push_back(part);
        if (p == &view.imgANIM && view.imgANIM1.visible) {
            FigurePicture second = FigureOf(state, view, view.imgANIM1);
            second.at = QPoint(view.imgANIM1.left - left, y);
            right = second.at.x() + view.imgANIM1.canvas.width();
            parts.push_back(second);
        }
        // The page is as wide as the rightmost edge reached, and y is the sum of the heights so
        // far: after a canvas 300 high the next part starts at 300.
        width = std::max(width, right);
        y += p->canvas.height();
    }
    const std::string path = InFolder(folder, prefix + "figure" + FigureExtension(format));
    // With no picture visible both sizes are 0; the lower bound of 1 keeps the page from being
    // empty.
    WriteFigure(parts, QSize(std::max(width, 1), std::max(y, 1)), path, format, scale, true, metadata);
    return path;
}

}  // namespace pelorin
