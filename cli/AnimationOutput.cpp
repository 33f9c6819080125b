/*
 * Saves an animation as numbered PNG frames, as a video encoded by an ffmpeg child process, or as
 * both. The caller constructs the output, passes each picture to frame(), then calls finish() to
 * complete the video and commitFrames() to put the PNG files in place. Until then both results are
 * provisional: the frames lie in a staging folder inside the frames folder, the video in a
 * temporary file that ffmpeg writes through an inherited descriptor. The running frame count names
 * the files and drives both their move and their cleanup. Destroying the object without those
 * calls stops ffmpeg and discards what was staged.
 */
#include "cli/AnimationOutput.h"

#include "core/OutputFile.h"
#include "core/PelorinError.h"
#include "core/Text.h"
#include "picture/Canvas.h"
#include "picture/NewImage.h"

#include <QBuffer>
#include <QFontMetrics>
#include <QPainter>
#include <QStandardPaths>
#include <QStringList>

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pelorin {

namespace {

// EarlierFrames spells this ending again and commitFrames cuts four characters for it, so a change
// here has to reach both.
constexpr const char* kFrameEnding = ".png";

// The padding rounds each side up, so 641 x 480 becomes 642 x 480 with a white column added. Any
// kind other than mp4 and webm gets the GIF arguments.
QStringList EncoderArguments(const std::string& kind) {
    // Even sizes for the 4:2:0 formats the players expect.
    const QString even = QStringLiteral("pad=ceil(iw/2)*2:ceil(ih/2)*2:color=white");
    // faststart moves the index to the front so that playback can begin before the whole video has
    // arrived; this needs an output ffmpeg can seek in, not a pipe.
    if (kind == "mp4")
        return {"-vf", even, "-c:v", "libx264", "-pix_fmt", "yuv420p", "-crf", "18", "-movflags", "+faststart"};
    // For VP9 a bit rate of 0 makes crf a constant quality setting instead of a cap on quality
    // under a target rate.
    if (kind == "webm")
        return {"-vf", even, "-c:v", "libvpx-vp9", "-pix_fmt", "yuv420p", "-b:v", "0", "-crf", "30",
                "-deadline", "realtime", "-cpu-used", "8"};
    // One copy of the frames yields a palette made for this animation, the other is drawn with it.
    // Without dithering, flat areas stay free of dot patterns.
    return {"-vf", "split[a][b];[a]palettegen=reserve_transparent=0[p];[b][p]paletteuse=dither=none"};
}

// The last line of ffmpeg's error output that says something, with the name
// ffmpeg was given for the video put back to the video's own.
std::string LastErrorLine(const QByteArray& stderrText, const std::string& givenName, const std::string& video) {
    const QList<QByteArray> lines = stderrText.split('\n');
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
        std::string text = line->trimmed().toStdString();
        if (text.empty()) continue;
        // The search goes on behind the inserted name, so a video name that itself contains the
        // given name cannot loop for ever. With /dev/fd/7 given for out.mp4, "/dev/fd/7: Invalid
        // argument" becomes "out.mp4: Invalid argument".
        for (std::size_t at = text.find(givenName); at != std::string::npos; at = text.find(givenName, at + video.size()))
            text.replace(at, givenName.size(), video);
        return text;
    }
    return {};
}

// True for an empty text as well; EarlierFrames checks the length first and so passes at least six
// characters.
bool AllDigits(std::string_view text) {
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

}  // namespace

QImage AnimationFrame(const MainView& view) {
    const QImage& first = view.imgANIM.canvas.image();
    if (!view.imgANIM1.visible) return first.copy();
    const QImage& second = view.imgANIM1.canvas.image();
    // The gap is the one between the two images on the form: lefts of 10 and 330 with a first
    // width of 300 leave 20, so the second is drawn at x = 320.
    const int gap = view.imgANIM1.left - view.imgANIM.left - first.width();
    QImage frame = NewImage(first.width() + gap + second.width(), std::max(first.height(), second.height()),
                           QImage::Format_RGB32);
    // White shows in the gap and below the shorter picture.
    frame.fill(Qt::white);
    QPainter p(&frame);
    p.drawImage(0, 0, first);
    p.drawImage(first.width() + gap, 0, second);
    return frame;
}

// Draws on a copy, so the label appears in the video while the PNG frames stay without it.
QImage FrameWithYear(const QImage& frame, std::int64_t year) {
    QImage out = frame.copy();
    QPainter p(&out);
    QFont font = PictureFont();
    font.setPixelSize(14);
    font.setStyleStrategy(QFont::PreferAntialias);
    p.setFont(font);
    const QString text = QString::number(year) + QStringLiteral(" y BP");
    const QFontMetrics m(font);
    // A box at the lower left, 2 pixels from both edges: with a text height of 16 in a picture 400
    // high it runs from y = 380 over 18 pixels to 398.
    const QRect box(2, out.height() - m.height() - 4, m.horizontalAdvance(text) + 6, m.height() + 2);
    p.fillRect(box, Qt::white);
    p.setPen(Qt::black);
    p.drawText(box, Qt::AlignCenter, text);
    return out;
}

std::string VideoKind(const std::string& path) {
    for (const char* kind : {"mp4", "webm", "gif"}) {
        const std::string ending = std::string(".") + kind;
        if (path.size() > ending.size() && path.compare(path.size() - ending.size(), ending.size(), ending) == 0)
            return kind;
    }
    return {};
}

std::string FindFfmpeg() { return QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).toStdString(); }

int FfmpegWaitSeconds() {
    constexpr int kDefault = 30;
    const char* text = std::getenv("PELORIN_FFMPEG_WAIT_SECONDS");
    if (!text || !*text) return kDefault;
    int seconds = 0;
    const auto [end, error] = std::from_chars(text, text + std::strlen(text), seconds);
    // The whole text must be a number from 1 to 86400: "45" gives 45, but "45s", "0" and "100000"
    // give 30. The upper limit also keeps the constructor's conversion to milliseconds within an
    // int.
    return error == std::errc() && *end == '\0' && seconds > 0 && seconds <= 86400 ? seconds : kDefault;
}

std::string FramePath(const std::string& folder, const std::string& prefix, int n) {
    return PathInFolder(folder, NumberedName(prefix, n, kFrameEnding));
}

// Lists files named prefix, at least six digits, ending: for the prefix run, run000012.png counts
// but run12.png and run-000012.png do not. A folder that cannot be opened gives an empty list.
std::vector<std::string> EarlierFrames(const std::string& folder, const std::string& prefix) {
    std::vector<std::string> frames;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return frames;
    constexpr std::string_view ending = ".png";
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name(entry->d_name);
        if (name.size() < prefix.size() + 6 + ending.size() || name.substr(0, prefix.size()) != prefix ||
            name.substr(name.size() - ending.size()) != ending ||
            !AllDigits(name.substr(prefix.size(), name.size() - prefix.size() - ending.size())))
            continue;
        const std::string path = PathInFolder(folder, std::string(name));
        struct stat info {};
        // lstat does not follow links, so a link is listed as itself and commitFrames later
        // removes the link, not what it points to.
        if (::lstat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode)) frames.push_back(path);
    }
    ::closedir(dir);
    std::sort(frames.begin(), frames.end());
    return frames;
}

// The video's temporary file, removed on failure and (as every output's) on
// an interrupt.
struct AnimationOutput::Video {
    explicit Video(const std::string& path) : file(path, "The video could not be made") {}
    // finish() destroys this after its commit, so abandon() is also called on a file already
    // committed and must leave that one alone.
    ~Video() { file.abandon(); }
    OutputFile file;
};

AnimationOutput::AnimationOutput(std::string framesFolder, std::string framePrefix, std::string videoPath, int fps)
    : folder_(std::move(framesFolder)),
      prefix_(std::move(framePrefix)),
      video_(std::move(videoPath)),
      fps_(fps),
      waitMs_(FfmpegWaitSeconds() * 1000) {
    // An empty folder means no PNG frames: staging_ then stays empty, which turns off the frame
    // code in frame(), commitFrames() and removeStaging().
    if (folder_.empty()) return;
    // Taken before any frame is made, so the list holds just what earlier runs left.
    earlier_ = EarlierFrames(folder_, prefix_);
    makeStaging();
}

void AnimationOutput::makeStaging() {
    // Inside the frames folder, so the frames move into it by a rename.
    std::string pattern = PathInFolder(folder_, ".new-frames.XXXXXX");
    // mkdtemp fills in the X's within the string itself, which is why pattern is the folder's name
    // afterwards.
    if (!::mkdtemp(pattern.data()))
        throw PelorinError(std::string("The frame could not be saved (") + std::strerror(errno) + ")",
                           FramePath(folder_, prefix_, 1), 0, PelorinError::Kind::Io);
    staging_ = pattern;
    stagingMark_ = std::make_unique<TemporaryFolderMark>(staging_, prefix_, kFrameEnding);
}

// Serves both after the moves, when the unlinks find nothing and their failure does not matter,
// and after a failed run, when they delete the frames. Clearing staging_ makes a second call, such
// as the destructor's, do nothing.
void AnimationOutput::removeStaging() {
    if (staging_.empty()) return;
    for (int n = 1; n <= count_; ++n) ::unlink(FramePath(staging_, prefix_, n).c_str());
    ::rmdir(staging_.c_str());
    stagingMark_.reset();
    staging_.clear();
}

void AnimationOutput::commitFrames() {
    if (staging_.empty()) return;
    // A folder under a frame's name would stop the moves part of the way:
    // it is found before any frame moves.
    for (int n = 1; n <= count_; ++n) {
        const std::string target = FramePath(folder_, prefix_, n);
        struct stat info {};
        if (::lstat(target.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
            throw PelorinError(std::string("The frame could not be saved (") + std::strerror(EISDIR) + ")", target, 0,
                               PelorinError::Kind::Io);
    }
    for (int n = 1; n <= count_; ++n) {
        const std::string target = FramePath(folder_, prefix_, n);
        // Both paths are on one file system, so the rename replaces an earlier frame of the same
        // name in one step, with no moment where the name is missing.
        if (::rename(FramePath(staging_, prefix_, n).c_str(), target.c_str()) != 0)
            throw PelorinError(std::string("The frame could not be saved (") + std::strerror(errno) + ")", target, 0,
                               PelorinError::Kind::Io);
    }
    removeStaging();
    // The folder then holds this run's frames only, not the tail of a longer one.
    for (const std::string& earlier : earlier_) {
        // A frame this run wrote again under the same name was replaced.
        const std::size_t from = folder_.size() + 1 + prefix_.size();
        // Cuts out the digits, counting one separator after the folder: in out/run000012.png with
        // folder out and prefix run they start at 7 and are 17 - 7 - 4 = 6 long.
        const std::string_view digits = std::string_view(earlier).substr(from, earlier.size() - from - 4);
        int n = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
        // The number alone does not decide: run000012.png and run0000012.png both read as 12, so
        // the full name must match too. Digits too long for an int fail the parse, and the file
        // goes as a leftover.
        if (error == std::errc() && end == digits.data() + digits.size() && n >= 1 && n <= count_ &&
            FramePath(folder_, prefix_, n) == earlier)
            continue;
        // A file that is already gone counts as removed.
        if (::unlink(earlier.c_str()) != 0 && errno != ENOENT)
            throw PelorinError(std::string("An earlier frame could not be removed (") + std::strerror(errno) + ")",
                               earlier, 0, PelorinError::Kind::Io);
    }
    earlier_.clear();
}

AnimationOutput::~AnimationOutput() {
    // ffmpeg goes first, so it no longer writes when the video's temporary file is destroyed with
    // the members.
    stopFfmpeg();
    // Not committed: the run failed, and the earlier frames stay as they were.
    removeStaging();
}

// Asks ffmpeg to end, and forces it if it is still there after 5 s. Does nothing when no process
// was started or it has already ended.
void AnimationOutput::stopFfmpeg() {
    if (!ffmpeg_ || ffmpeg_->state() == QProcess::NotRunning) return;
    ffmpeg_->terminate();
    if (!ffmpeg_->waitForFinished(5000)) {
        ffmpeg_->kill();
        ffmpeg_->waitForFinished(5000);
    }
}

// Always throws, so callers need no return after it. The order matters: ffmpeg is stopped first so
// that its messages are complete, and the descriptor's number is read before the reset discards
// the file.
void AnimationOutput::failVideo(const std::string& what) {
    stopFfmpeg();
    const std::string given = "/dev/fd/" + std::to_string(file_->file.fd());
    const std::string why = LastErrorLine(ffmpeg_->readAllStandardError(), given, video_);
    file_.reset();
    throw PelorinError(what + (why.empty() ? std::string() : ": " + why), video_, 0, PelorinError::Kind::Io);
}

// Called for the first frame, whose size ffmpeg is told once; later frames must have the same
// size, since ffmpeg divides the byte stream by it.
void AnimationOutput::startVideo(QSize size) {
    size_ = size;
    file_ = std::make_unique<Video>(video_);
    // ffmpeg writes into the temporary file through its descriptor: the
    // name stays byte for byte what it is, whatever its encoding, and
    // nothing else in the folder is touched.
    const int fd = file_->file.fd();
    ffmpeg_ = std::make_unique<QProcess>();
    ffmpeg_->setProcessChannelMode(QProcess::SeparateChannels);
    // Runs in the child between fork and exec and clears close-on-exec there, so the descriptor
    // stays open in ffmpeg while the flag in this process is unchanged. Code here must keep to
    // calls allowed after a fork, as fcntl is.
    ffmpeg_->setChildProcessModifier([fd] { ::fcntl(fd, F_SETFD, 0); });
    const std::string kind = VideoKind(video_);
    // Raw video carries no header, so pixel format, size and rate have to be stated before the
    // input. -y is needed because the output already exists.
    QStringList args{"-hide_banner", "-loglevel", "error", "-y", "-f", "rawvideo", "-pix_fmt", "bgra",
                     "-s", QStringLiteral("%1x%2").arg(size.width()).arg(size.height()),
                     "-r", QString::number(fps_), "-i", "-"};
    args += EncoderArguments(kind);
    // A descriptor path has no ending from which ffmpeg could choose the container, so -f names
    // it.
    args << "-f" << QString::fromStdString(kind) << QStringLiteral("/dev/fd/%1").arg(fd);
    ffmpeg_->start(QString::fromStdString(FindFfmpeg()), args);
    if (!ffmpeg_->waitForStarted(10000)) {
        file_.reset();
        throw PelorinError("ffmpeg could not be started (" + ffmpeg_->errorString().toStdString() + ")", video_, 0,
                           PelorinError::Kind::Io);
    }
}

void AnimationOutput::frame(const QImage& image, std::int64_t year) {
    ++count_;
    if (!staging_.empty()) {
        // Messages name the frame where it will be, not the temporary folder.
        const std::string path = FramePath(folder_, prefix_, count_);
        // Encoding goes to memory first, so the staged file is written in one piece through
        // OutputFile.
        QByteArray png;
        QBuffer buffer(&png);
        if (!(buffer.open(QIODevice::WriteOnly) && image.save(&buffer, "PNG")))
            throw PelorinError("The frame could not be saved", path, 0, PelorinError::Kind::Io);
        // Raised before the file is created, so the mark already includes this frame if writing is
        // cut short.
        stagingMark_->setCount(count_);
        try {
            OutputFile file(FramePath(staging_, prefix_, count_), "The frame could not be saved");
            file.write(std::string_view(png.constData(), static_cast<std::size_t>(png.size())));
            file.commit(false);
        } catch (const PelorinError& e) {
            throw PelorinError(e.message(), path, 0, e.kind());
        }
    }
    if (video_.empty()) return;
    if (!ffmpeg_) startVideo(image.size());
    // Four bytes a pixel leave no padding at the row ends, so a 640 x 480 frame is exactly
    // 1,228,800 bytes. In little-endian memory this format lies as blue, green, red, alpha, the
    // bgra announced to ffmpeg.
    const QImage shown = FrameWithYear(image, year).convertToFormat(QImage::Format_ARGB32);
    const QByteArray bytes(reinterpret_cast<const char*>(shown.constBits()), shown.sizeInBytes());
    // One frame in the pipe at a time: a long animation never piles up in memory.
    ffmpeg_->write(bytes);
    while (ffmpeg_->bytesToWrite() > 0) {
        if (ffmpeg_->waitForBytesWritten(waitMs_)) continue;
        // A failed wait has two causes: a running process with a timeout is stuck, anything else
        // means the pipe was closed.
        if (ffmpeg_->state() == QProcess::Running && ffmpeg_->error() == QProcess::Timedout)
            failVideo("ffmpeg took no frame for " + std::to_string(waitMs_ / 1000) + " s and was stopped");
        // ffmpeg closed its input: it has ended, or is ending with its reason.
        ffmpeg_->waitForFinished(waitMs_);
        failVideo("ffmpeg could not make the video");
    }
}

// Without a started ffmpeg this is an error if a video was asked for, and nothing to do if just
// frames were.
void AnimationOutput::finish() {
    if (!ffmpeg_) {
        if (!video_.empty()) throw PelorinError("The animation showed no frame: no video was made", video_, 0,
                                                      PelorinError::Kind::Refused);
        return;
    }
    // The end of its input tells ffmpeg that no frame follows; without it ffmpeg would wait for
    // more and not complete the video.
    ffmpeg_->closeWriteChannel();
    // The wait also returns false for a process that has already ended, so the state decides
    // whether it was a timeout.
    if (!ffmpeg_->waitForFinished(waitMs_) && ffmpeg_->state() != QProcess::NotRunning)
        failVideo("ffmpeg did not finish within " + std::to_string(waitMs_ / 1000) +
                  " s after the last frame and was stopped");
    if (ffmpeg_->exitStatus() != QProcess::NormalExit || ffmpeg_->exitCode() != 0)
        failVideo("ffmpeg could not make the video");
    // Reached after ffmpeg has exited with code 0, so a half-written video does not get the final
    // name.
    file_->file.commit(false);
    file_.reset();
}

}  // namespace pelorin
