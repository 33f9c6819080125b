#include "cli/AnimationOutput.h"

#include "core/PelorinError.h"
#include "picture/Canvas.h"

#include <QFontMetrics>
#include <QPainter>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringList>

#include <charconv>

namespace pelorin {

namespace {

std::string Numbered(int n) {
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    std::string text(digits, end);
    if (text.size() < 6) text.insert(0, 6 - text.size(), '0');
    return text;
}

QStringList EncoderArguments(const std::string& kind) {
    // Even sizes for the 4:2:0 formats the players expect.
    const QString even = QStringLiteral("pad=ceil(iw/2)*2:ceil(ih/2)*2:color=white");
    if (kind == "mp4")
        return {"-vf", even, "-c:v", "libx264", "-pix_fmt", "yuv420p", "-crf", "18", "-movflags", "+faststart"};
    if (kind == "webm")
        return {"-vf", even, "-c:v", "libvpx-vp9", "-pix_fmt", "yuv420p", "-b:v", "0", "-crf", "30",
                "-deadline", "realtime", "-cpu-used", "8"};
    return {"-vf", "split[a][b];[a]palettegen=reserve_transparent=0[p];[b][p]paletteuse=dither=none"};
}

}  // namespace

QImage AnimationFrame(const MainView& view) {
    const QImage& first = view.imgANIM.canvas.image();
    if (!view.imgANIM1.visible) return first.copy();
    const QImage& second = view.imgANIM1.canvas.image();
    const int gap = view.imgANIM1.left - view.imgANIM.left - first.width();
    QImage frame(first.width() + gap + second.width(), std::max(first.height(), second.height()),
                 QImage::Format_RGB32);
    frame.fill(Qt::white);
    QPainter p(&frame);
    p.drawImage(0, 0, first);
    p.drawImage(first.width() + gap, 0, second);
    return frame;
}

QImage FrameWithYear(const QImage& frame, std::int64_t year) {
    QImage out = frame.copy();
    QPainter p(&out);
    QFont font = PictureFont();
    font.setPixelSize(14);
    font.setStyleStrategy(QFont::PreferAntialias);
    p.setFont(font);
    const QString text = QString::number(year) + QStringLiteral(" y BP");
    const QFontMetrics m(font);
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

AnimationOutput::AnimationOutput(std::string framesFolder, std::string framePrefix, std::string videoPath, int fps)
    : folder_(std::move(framesFolder)), prefix_(std::move(framePrefix)), video_(std::move(videoPath)), fps_(fps) {}

AnimationOutput::~AnimationOutput() {
    if (ffmpeg_ && ffmpeg_->state() != QProcess::NotRunning) {
        ffmpeg_->kill();
        ffmpeg_->waitForFinished(5000);
    }
}

void AnimationOutput::startVideo(QSize size) {
    size_ = size;
    ffmpeg_ = std::make_unique<QProcess>();
    ffmpeg_->setProcessChannelMode(QProcess::SeparateChannels);
    QStringList args{"-hide_banner", "-loglevel", "error", "-y", "-f", "rawvideo", "-pix_fmt", "bgra",
                     "-s", QStringLiteral("%1x%2").arg(size.width()).arg(size.height()),
                     "-r", QString::number(fps_), "-i", "-"};
    args += EncoderArguments(VideoKind(video_));
    args << QString::fromStdString(video_);
    ffmpeg_->start(QString::fromStdString(FindFfmpeg()), args);
    if (!ffmpeg_->waitForStarted(10000)) throw PelorinError("ffmpeg could not be started", video_);
}

void AnimationOutput::frame(const QImage& image, std::int64_t year) {
    ++count_;
    if (!folder_.empty()) {
        const std::string path = folder_ + "/" + prefix_ + Numbered(count_) + ".png";
        QSaveFile file(QString::fromStdString(path));
        if (!(file.open(QIODevice::WriteOnly) && image.save(&file, "PNG") && file.commit()))
            throw PelorinError("The frame could not be saved", path);
    }
    if (video_.empty()) return;
    if (!ffmpeg_) startVideo(image.size());
    const QImage shown = FrameWithYear(image, year).convertToFormat(QImage::Format_ARGB32);
    const QByteArray bytes(reinterpret_cast<const char*>(shown.constBits()), shown.sizeInBytes());
    // One frame in the pipe at a time: a long animation never piles up in memory.
    ffmpeg_->write(bytes);
    while (ffmpeg_->bytesToWrite() > 0)
        if (!ffmpeg_->waitForBytesWritten(60000)) throw PelorinError("ffmpeg stopped taking frames", video_);
}

void AnimationOutput::finish() {
    if (!ffmpeg_) {
        if (!video_.empty()) throw PelorinError("The animation showed no frame: no video was made", video_);
        return;
    }
    ffmpeg_->closeWriteChannel();
    const bool done = ffmpeg_->waitForFinished(-1);
    if (!done || ffmpeg_->exitStatus() != QProcess::NormalExit || ffmpeg_->exitCode() != 0) {
        const std::string why = QString::fromUtf8(ffmpeg_->readAllStandardError()).trimmed().toStdString();
        throw PelorinError("ffmpeg could not make the video" + (why.empty() ? std::string() : ": " + why), video_);
    }
}

}  // namespace pelorin
