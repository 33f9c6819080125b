#pragma once

#include "app/workflow/MainView.h"
#include "core/ProgramState.h"
#include "figure/Figure.h"

#include <string>
#include <utility>
#include <vector>

namespace pelorin {

// Keeps the drawing of every picture of the view from now on, so any of
// them can later be written as a figure; the graph pictures leave their
// plots to the data. Changes no pixel.
void RecordPictures(MainView& view);

// One picture of the view as a figure at (0, 0): a graph picture gets the
// cells of its data file as the graph view drew them.
FigurePicture FigureOf(const ProgramState& state, const MainView& view, const Picture& picture);

// Each picture as a figure named folder/prefix+suffix+extension (the names
// "Save Images" gives); returns the paths written.
std::vector<std::string> SaveFigures(const ProgramState& state, const MainView& view,
                                     const std::vector<std::pair<const Picture*, std::string>>& pictures,
                                     const std::string& folder, const std::string& prefix, FigureFormat format,
                                     int scale, const FileMetadata& metadata = {});

// One page with what the window shows, top to bottom: the legend strip,
// the graph(s) or the animation, and the climate strip when it is shown.
// Returns the path written (folder/prefix + "figure" + extension).
std::string SaveFigurePage(const ProgramState& state, const MainView& view, const std::string& folder,
                           const std::string& prefix, FigureFormat format, int scale,
                           const FileMetadata& metadata = {});

}  // namespace pelorin
