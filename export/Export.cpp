/*
 * Saves canvases as PNG or BMP files, singly or as a set whose paths share a folder and prefix.
 * The same format value picks both the file name ending and the encoding, so the two agree within
 * a set.
 */
#include "export/Export.h"

#include "picture/FigureFile.h"
#include "core/Text.h"

namespace pelorin {

const char* ImageExtension(ImageFormat format) { return format == ImageFormat::Png ? ".png" : ".bmp"; }

void SavePicture(const Canvas& canvas, const std::string& path, ImageFormat format, bool flushToDisk) {
    WriteImage(canvas.image(), path, format == ImageFormat::Png ? DocumentFormat::Png : DocumentFormat::Bmp, {},
               flushToDisk, "The picture could not be saved");
}

std::string PicturePath(const std::string& folder, const std::string& prefix, const std::string& suffix,
                        ImageFormat format) {
    return PathInFolder(folder, prefix + suffix + ImageExtension(format));
}

// Each canvas pointer must be non-null. Two pictures with the same suffix get the same path, so
// the later one replaces the earlier and the path is returned twice.
std::vector<std::string> SavePictureSet(const std::vector<NamedPicture>& pictures, const std::string& folder,
                                        const std::string& prefix, ImageFormat format, bool flushToDisk) {
    std::vector<std::string> paths;
    for (const NamedPicture& picture : pictures) {
        const std::string path = PicturePath(folder, prefix, picture.suffix, format);
        SavePicture(*picture.canvas, path, format, flushToDisk);
        paths.push_back(path);
    }
    return paths;
}

}  // namespace pelorin
