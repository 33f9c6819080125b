#pragma once

#include "picture/Canvas.h"

#include <string>
#include <vector>

namespace pelorin {

enum class ImageFormat { Bmp, Png };

// The file name ending of a format, with its dot.
const char* ImageExtension(ImageFormat format);

// Writes one picture to `path` in `format`: complete or not at all, through
// OutputFile. Throws PelorinError naming the file and saying why when it
// cannot be written. With `flushToDisk` (the window's saves) the picture
// reaches the disk before it replaces the old file; without, it still
// replaces it whole, by a rename: the command line, which writes many
// pictures in a row, saves so.
void SavePicture(const Canvas& canvas, const std::string& path, ImageFormat format, bool flushToDisk = true);

// One picture to write and the suffix its file name gets after the prefix.
struct NamedPicture {
    const Canvas* canvas;
    std::string suffix;
};

// folder/prefix+suffix+extension: where SavePictureSet writes a picture.
std::string PicturePath(const std::string& folder, const std::string& prefix, const std::string& suffix,
                        ImageFormat format);

// Writes each picture as folder/prefix+suffix+extension, in order, and
// returns the paths written. Throws PelorinError naming the file that could
// not be written; files written before it stay.
std::vector<std::string> SavePictureSet(const std::vector<NamedPicture>& pictures, const std::string& folder,
                                        const std::string& prefix, ImageFormat format, bool flushToDisk = true);

}  // namespace pelorin
