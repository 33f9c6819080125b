#include "export/Export.h"

#include "core/PelorinError.h"

#include <QFile>
#include <QSaveFile>
#include <QString>
#include <QStringDecoder>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pelorin {

const char* ImageExtension(ImageFormat format) { return format == ImageFormat::Png ? ".png" : ".bmp"; }

namespace {

std::atomic<bool> gSyncPictures{true};

[[noreturn]] void Refuse(const std::string& path, const QString& reason) {
    throw PelorinError("The picture could not be saved (" + reason.toStdString() + ")", path);
}

bool IsUtf8(const std::string& text) {
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString decoded = decoder(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
    return !decoder.hasError();
}

// Written through a QSaveFile: the old file of that name is replaced only
// once the new picture is complete on disk, and a full disk or a failed
// flush counts as a failure instead of leaving a truncated picture behind.
void SaveSynced(const Canvas& canvas, const std::string& path, const char* type) {
    QSaveFile file(QString::fromStdString(path));
    // The system's reason (no such folder, no permission, disk full) tells
    // the user what to change.
    if (!file.open(QIODevice::WriteOnly)) Refuse(path, file.errorString());
    if (!canvas.image().save(&file, type)) {
        const QString reason = file.error() != QFileDevice::NoError ? file.errorString()
                                                                    : QStringLiteral("the picture could not be encoded");
        file.cancelWriting();
        Refuse(path, reason);
    }
    if (!file.commit()) Refuse(path, file.errorString());
}

constexpr int kNotEncoded = -1;

// The same complete-or-nothing replacement by the name's bytes, without
// waiting for the disk: the picture is written to a temporary file beside the
// target and renamed over it. Returns 0, kNotEncoded, or the system's error
// number.
int WriteByRename(const Canvas& canvas, const char* type, const std::string& path) {
    struct stat old {};
    const bool replaces = ::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    std::string temp = path + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) return errno;
    int error = 0;
    // mkstemp makes the file private: a new picture gets the usual rights, a
    // replaced one keeps its own, as with QSaveFile.
    mode_t mode = replaces ? old.st_mode & 07777 : 0;
    if (!replaces) {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    if (::fchmod(fd, mode) != 0) error = errno;
    if (error == 0) {
        // Streamed to the file: no second copy of the picture in memory.
        QFile file;
        errno = 0;
        if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::DontCloseHandle)) error = errno ? errno : EIO;
        else if (!canvas.image().save(&file, type) || !file.flush())
            error = file.error() != QFileDevice::NoError ? (errno ? errno : EIO) : kNotEncoded;
    }
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && std::rename(temp.c_str(), path.c_str()) != 0) error = errno;
    if (error != 0) ::unlink(temp.c_str());
    return error;
}

}  // namespace

void SetSavedPicturesSynced(bool synced) { gSyncPictures.store(synced, std::memory_order_relaxed); }
bool SavedPicturesSynced() { return gSyncPictures.load(std::memory_order_relaxed); }

void SavePicture(const Canvas& canvas, const std::string& path, ImageFormat format) {
    const char* type = format == ImageFormat::Png ? "PNG" : "BMP";
    // A QString cannot name a file whose name is not UTF-8, so QSaveFile
    // cannot write it.
    if (!IsUtf8(path)) {
        if (WriteByRename(canvas, type, path) != 0) throw PelorinError("The picture could not be saved", path);
        return;
    }
    // QSaveFile writes to the target of a link; so does the synced way.
    struct stat st {};
    if (!SavedPicturesSynced() && !(::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode))) {
        const int error = WriteByRename(canvas, type, path);
        if (error == kNotEncoded) Refuse(path, QStringLiteral("the picture could not be encoded"));
        if (error != 0) Refuse(path, QString::fromLocal8Bit(std::strerror(error)));
        return;
    }
    SaveSynced(canvas, path, type);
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
