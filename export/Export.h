#pragma once

#include "MainView.h"
#include "ProgramState.h"

#include <string>
#include <vector>

namespace pelorin {

enum class ImageFormat { Bmp, Png };

struct SaveResult {
    std::vector<std::string> paths;  // every file written, in order
    std::string message;             // the text of the message box
};

// Writes one picture to `path` in `format`: complete or not at all. Throws
// PelorinError naming the file when it cannot be written.
void SavePicture(const Canvas& canvas, const std::string& path, ImageFormat format);

// "Save Images": writes the legend strip, imgBIG, with a second data file
// Image1 and Image2, and the climate strip when the climate file exists, as
// folder/prefix+suffix. Throws PelorinError naming the file that could not be
// written; files written before it stay.
SaveResult SavePictures(const ProgramState& state, const MainView& view, const std::string& folder,
                        const std::string& prefix, ImageFormat format = ImageFormat::Bmp);

}  // namespace pelorin
