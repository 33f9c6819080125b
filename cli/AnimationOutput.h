#pragma once

#include "app/workflow/MainView.h"

#include <QImage>
#include <QProcess>

#include <cstdint>
#include <memory>
#include <string>

namespace pelorin {

// The frame the window shows: the animation picture, and the second one
// beside it, 10 pixels apart, when two data sets play.
QImage AnimationFrame(const MainView& view);

// The frame with its year (years BP) written in the lower left corner.
QImage FrameWithYear(const QImage& frame, std::int64_t year);

// The video format a file name asks for: "mp4", "webm", "gif", or empty.
std::string VideoKind(const std::string& path);

// ffmpeg on the PATH, or empty.
std::string FindFfmpeg();

// Every shown frame as a numbered PNG in a folder and/or streamed to ffmpeg.
// Throws PelorinError when a frame cannot be written or ffmpeg fails.
class AnimationOutput {
public:
    AnimationOutput(std::string framesFolder, std::string framePrefix, std::string videoPath, int fps);
    ~AnimationOutput();

    void frame(const QImage& image, std::int64_t year);
    // Ends the video once ffmpeg has written it.
    void finish();
    int frames() const { return count_; }

private:
    void startVideo(QSize size);

    std::string folder_, prefix_, video_;
    int fps_;
    int count_ = 0;
    QSize size_;
    std::unique_ptr<QProcess> ffmpeg_;
};

}  // namespace pelorin
