#pragma once

#include "app/workflow/MainView.h"
#include "core/ProgramState.h"
#include "export/Export.h"

#include <string>
#include <utility>
#include <vector>

namespace pelorin {

// The pictures "Save Images" writes, with the suffix of each file name:
// the legend strip, imgBIG, with a second data file Image1 and Image2, and
// the climate strip when the climate file exists.
std::vector<std::pair<const Picture*, std::string>> PicturesToSave(const ProgramState& state, const MainView& view);

struct SaveResult {
    std::vector<std::string> paths;  // every file written, in order
    std::string message;             // the text of the message box
};

// "Save Images": writes the legend strip, imgBIG, with a second data file
// Image1 and Image2, and the climate strip when the climate file exists, as
// folder/prefix+suffix. Throws PelorinError naming the file that could not be
// written; files written before it stay. `flushToDisk` as SavePicture's.
SaveResult SavePictures(const ProgramState& state, const MainView& view, const std::string& folder,
                        const std::string& prefix, ImageFormat format = ImageFormat::Bmp, bool flushToDisk = true);

}  // namespace pelorin
