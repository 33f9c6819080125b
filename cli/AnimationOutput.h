#pragma once

#include "app/workflow/MainView.h"
#include "core/TemporaryFiles.h"

#include <QImage>
#include <QProcess>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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

// How long ffmpeg may take a frame, or finish after the last one, before it
// is stopped: 30 s, or the whole seconds in PELORIN_FFMPEG_WAIT_SECONDS.
int FfmpegWaitSeconds();

// The name of frame `n` (from 1): folder/prefix + six or more digits + ".png".
std::string FramePath(const std::string& folder, const std::string& prefix, int n);

// The files in `folder` named as frames of `prefix` are (prefix, at least six
// digits, ".png"), other than folders: what an earlier run left there.
std::vector<std::string> EarlierFrames(const std::string& folder, const std::string& prefix);

// Every shown frame as a numbered PNG in a folder and/or streamed to ffmpeg,
// which encodes to a temporary file beside the video renamed over it when
// ffmpeg succeeds. Throws PelorinError when a frame cannot be written or
// ffmpeg fails, with ffmpeg's own last error line.
//
// The frames go to a hidden temporary folder inside the frames folder and
// take the place of the earlier set only in commitFrames, once the whole
// run has succeeded: a run that fails or is interrupted leaves the earlier
// frames as they were, never a mix of new and old, and no temporary file
// (the folder is removed on failure, and on an interrupt by the handler of
// core/TemporaryFiles).
class AnimationOutput {
public:
    // Finds the earlier frames of `framePrefix` in `framesFolder`, which
    // commitFrames replaces.
    AnimationOutput(std::string framesFolder, std::string framePrefix, std::string videoPath, int fps);
    ~AnimationOutput();

    void frame(const QImage& image, std::int64_t year);
    // Ends the video once ffmpeg has written it.
    void finish();
    int frames() const { return count_; }
    // Moves this run's frames into the frames folder and removes the earlier
    // frames it did not write again (a longer earlier run's tail); called
    // once the whole run has succeeded.
    void commitFrames();

private:
    void startVideo(QSize size);
    [[noreturn]] void failVideo(const std::string& what);
    void stopFfmpeg();
    void makeStaging();
    void removeStaging();

    std::string folder_, prefix_, video_;
    int fps_;
    int waitMs_;
    int count_ = 0;
    std::vector<std::string> earlier_;
    std::string staging_;  // the temporary folder of this run's frames; empty once committed
    std::unique_ptr<TemporaryFolderMark> stagingMark_;
    QSize size_;
    std::unique_ptr<QProcess> ffmpeg_;
    struct Video;
    std::unique_ptr<Video> file_;
};

}  // namespace pelorin
