#include "export/Export.h"

#include "core/PelorinError.h"

#include <QBuffer>
#include <QSaveFile>
#include <QString>
#include <QStringDecoder>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

namespace pelorin {

const char* ImageExtension(ImageFormat format) { return format == ImageFormat::Png ? ".png" : ".bmp"; }

// Written through a QSaveFile: the old file of that name is replaced only
// once the new picture is complete on disk, and a full disk or a failed
// flush counts as a failure instead of leaving a truncated picture behind.
namespace {

bool IsUtf8(const std::string& text) {
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString decoded = decoder(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
    return !decoder.hasError();
}

// A QString cannot name a file whose name is not UTF-8, so QSaveFile cannot
// write it: the same complete-or-nothing writing, by the name's bytes.
bool SaveByBytes(const QByteArray& bytes, const std::string& path) {
    std::string temp = path + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) return false;
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<std::size_t>(bytes.size() - done));
        if (n <= 0) break;
        done += n;
    }
    // mkstemp makes the file private; a picture gets the usual rights.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    const bool written = done == bytes.size() && ::fchmod(fd, 0666 & ~mask) == 0;
    const bool closed = ::close(fd) == 0;
    if (written && closed && std::rename(temp.c_str(), path.c_str()) == 0) return true;
    ::unlink(temp.c_str());
    return false;
}

}  // namespace

void SavePicture(const Canvas& canvas, const std::string& path, ImageFormat format) {
    const char* type = format == ImageFormat::Png ? "PNG" : "BMP";
    if (!IsUtf8(path)) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        const bool ok = buffer.open(QIODevice::WriteOnly) && canvas.image().save(&buffer, type) &&
                        SaveByBytes(bytes, path);
        if (!ok) throw PelorinError("The picture could not be saved", path);
        return;
    }
    QSaveFile file(QString::fromStdString(path));
    // The system's reason (no such folder, no permission, disk full) tells
    // the user what to change.
    auto refuse = [&](const QString& reason) {
        throw PelorinError("The picture could not be saved (" + reason.toStdString() + ")", path);
    };
    if (!file.open(QIODevice::WriteOnly)) refuse(file.errorString());
    if (!canvas.image().save(&file, type)) {
        const QString reason = file.error() != QFileDevice::NoError ? file.errorString()
                                                                    : QStringLiteral("the picture could not be encoded");
        file.cancelWriting();
        refuse(reason);
    }
    if (!file.commit()) refuse(file.errorString());
}

std::string PicturePath(const std::string& folder, const std::string& prefix, const std::string& suffix,
                        ImageFormat format) {
    std::string path = folder;
    if (!path.empty() && path.back() != '/') path += '/';
    return path + prefix + suffix + ImageExtension(format);
}

std::vector<std::string> SavePictureSet(const std::vector<NamedPicture>& pictures, const std::string& folder,
                                        const std::string& prefix, ImageFormat format) {
    std::vector<std::string> paths;
    for (const NamedPicture& picture : pictures) {
        const std::string path = PicturePath(folder, prefix, picture.suffix, format);
        SavePicture(*picture.canvas, path, format);
        paths.push_back(path);
    }
    return paths;
}

}  // namespace pelorin
