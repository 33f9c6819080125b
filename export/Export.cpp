#include "export/Export.h"

#include "core/PelorinError.h"

#include <QSaveFile>
#include <QString>

namespace pelorin {

const char* ImageExtension(ImageFormat format) { return format == ImageFormat::Png ? ".png" : ".bmp"; }

// Written through a QSaveFile: the old file of that name is replaced only
// once the new picture is complete on disk, and a full disk or a failed
// flush counts as a failure instead of leaving a truncated picture behind.
void SavePicture(const Canvas& canvas, const std::string& path, ImageFormat format) {
    QSaveFile file(QString::fromStdString(path));
    // The system's reason (no such folder, no permission, disk full) tells
    // the user what to change.
    auto refuse = [&](const QString& reason) {
        throw PelorinError("The picture could not be saved (" + reason.toStdString() + ")", path);
    };
    if (!file.open(QIODevice::WriteOnly)) refuse(file.errorString());
    if (!canvas.image().save(&file, format == ImageFormat::Png ? "PNG" : "BMP")) {
        const QString reason = file.error() != QFileDevice::NoError ? file.errorString()
                                                                    : QStringLiteral("the picture could not be encoded");
        file.cancelWriting();
        refuse(reason);
    }
    if (!file.commit()) refuse(file.errorString());
}

std::vector<std::string> SavePictureSet(const std::vector<NamedPicture>& pictures, const std::string& folder,
                                        const std::string& prefix, ImageFormat format) {
    std::string base = folder;
    if (!base.empty() && base.back() != '/') base += '/';
    std::vector<std::string> paths;
    for (const NamedPicture& picture : pictures) {
        const std::string path = base + prefix + picture.suffix + ImageExtension(format);
        SavePicture(*picture.canvas, path, format);
        paths.push_back(path);
    }
    return paths;
}

}  // namespace pelorin
