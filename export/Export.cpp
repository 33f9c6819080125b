#include "export/Export.h"

#include "core/PelorinError.h"

#include <QBuffer>
#include <QSaveFile>
#include <QString>

#include <atomic>
#include <cerrno>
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

// Written through a QSaveFile: the old file of that name is replaced only
// once the new picture is complete on disk, and a full disk or a failed
// flush counts as a failure instead of leaving a truncated picture behind.
void SaveSynced(const Canvas& canvas, const std::string& path, const char* format) {
    QSaveFile file(QString::fromStdString(path));
    // The system's reason (no such folder, no permission, disk full) tells
    // the user what to change.
    if (!file.open(QIODevice::WriteOnly)) Refuse(path, file.errorString());
    if (!canvas.image().save(&file, format)) {
        const QString reason = file.error() != QFileDevice::NoError ? file.errorString()
                                                                    : QStringLiteral("the picture could not be encoded");
        file.cancelWriting();
        Refuse(path, reason);
    }
    if (!file.commit()) Refuse(path, file.errorString());
}

QString SystemReason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// The same whole-or-nothing replacement by a rename, without waiting for the
// disk: a temporary file beside the target, renamed over it once written.
// Returns false where the QSaveFile way is needed (a link, whose target
// QSaveFile writes).
bool SaveUnsynced(const Canvas& canvas, const std::string& path, const char* format) {
    struct stat st {};
    const bool exists = ::lstat(path.c_str(), &st) == 0;
    if (exists && S_ISLNK(st.st_mode)) return false;
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (!canvas.image().save(&buffer, format)) Refuse(path, QStringLiteral("the picture could not be encoded"));
    }
    std::string temp = path + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) Refuse(path, SystemReason(errno));
    const auto fail = [&](int error) {
        ::close(fd);
        ::unlink(temp.c_str());
        Refuse(path, SystemReason(error));
    };
    // A new file gets the usual permissions, a replaced one keeps its own.
    mode_t mode = 0;
    if (exists && S_ISREG(st.st_mode)) {
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    if (::fchmod(fd, mode) != 0) fail(errno);
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<std::size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) fail(n < 0 ? errno : ENOSPC);
        done += n;
    }
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        Refuse(path, SystemReason(error));
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        Refuse(path, SystemReason(error));
    }
    return true;
}

}  // namespace

void SetSavedPicturesSynced(bool synced) { gSyncPictures.store(synced, std::memory_order_relaxed); }
bool SavedPicturesSynced() { return gSyncPictures.load(std::memory_order_relaxed); }

void SavePicture(const Canvas& canvas, const std::string& path, ImageFormat format) {
    const char* name = format == ImageFormat::Png ? "PNG" : "BMP";
    if (!SavedPicturesSynced() && SaveUnsynced(canvas, path, name)) return;
    SaveSynced(canvas, path, name);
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
