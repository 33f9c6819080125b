#include "export/Export.h"

#include "core/OutputFile.h"
#include "core/PelorinError.h"
#include "core/Text.h"

#include <QFile>

#include <cerrno>

namespace pelorin {

const char* ImageExtension(ImageFormat format) { return format == ImageFormat::Png ? ".png" : ".bmp"; }

void SavePicture(const Canvas& canvas, const std::string& path, ImageFormat format, bool flushToDisk) {
    const char* type = format == ImageFormat::Png ? "PNG" : "BMP";
    OutputFile out(path, "The picture could not be saved");
    // Streamed to the file: no second copy of the picture in memory.
    QFile file;
    errno = 0;
    if (!file.open(out.fd(), QIODevice::WriteOnly, QFileDevice::DontCloseHandle)) out.fail(errno ? errno : EIO);
    errno = 0;
    if (!canvas.image().save(&file, type) || !file.flush()) {
        // The system's reason (no space, no permission) tells the user what
        // to change; an image the encoder refused has none.
        if (file.error() != QFileDevice::NoError) out.fail(errno ? errno : EIO);
        out.fail(std::string("the picture could not be encoded"));
    }
    file.close();
    out.commit(flushToDisk);
}

std::string PicturePath(const std::string& folder, const std::string& prefix, const std::string& suffix,
                        ImageFormat format) {
    return PathInFolder(folder, prefix + suffix + ImageExtension(format));
}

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
