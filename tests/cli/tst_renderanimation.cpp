// The animation's outputs when things go wrong: an ffmpeg that fails, hangs
// or is interrupted must leave the old video whole and no temporary file
// behind, and say why in ffmpeg's own words; a frames folder holds this
// run's frames only, and never loses an input. ffmpeg is found on the PATH,
// so a shell script named ffmpeg put first on it stands in for it.

#include "tests/cli/RenderProcess.h"

#include <QtTest>

#include <csignal>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kSets = QStringLiteral(PELORIN_FIXTURES "/cli/sets");

// Two data sets: frames of 410 x 500 pixels, four of them.
constexpr qint64 kFrameBytes = 410 * 500 * 4;
constexpr int kFrames = 4;

void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool Running(qint64 pid) { return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) == 0; }

}  // namespace

class TestRenderAnimation : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void failingFfmpegLeavesTheOldVideo_data();
    void failingFfmpegLeavesTheOldVideo();
    void ffmpegsVideoReplacesTheOldOne();
    void interruptRemovesTheTemporaryVideo_data();
    void interruptRemovesTheTemporaryVideo();
    void framesFolderHoldsThisRunOnly();
    void failingRunKeepsTheEarlierFrames_data();
    void failingRunKeepsTheEarlierFrames();
    void frameNamesThatAreInputsAreRefused_data();
    void frameNamesThatAreInputsAreRefused();

private:
    // Puts an ffmpeg running `script` (sh) first on the PATH of `env_`.
    void fakeFfmpeg(const QByteArray& script);
    qint64 fakePid() const { return ReadAll(pidFile_).trimmed().toLongLong(); }

    std::unique_ptr<QTemporaryDir> dir_;
    QString data_, videoDir_, video_, pidFile_, marker_;
    QProcessEnvironment env_;
};

void TestRenderAnimation::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    data_ = dir_->filePath("data");
    QVERIFY(CopyFixtureFolder(kSets, data_));
    WriteAll(data_ + "/anim.txt", "2\nwide.asg\nnarrow.asg\nDefine legend\nclasses.leg\nanimation\n");
    videoDir_ = dir_->filePath("video");
    QVERIFY(QDir().mkpath(videoDir_));
    video_ = videoDir_ + "/anim.mp4";
    WriteAll(video_, "the video of an earlier run");
    pidFile_ = dir_->filePath("ffmpeg.pid");
    marker_ = dir_->filePath("ffmpeg.read-all");
    env_ = QProcessEnvironment::systemEnvironment();
    env_.insert("FAKE_PIDFILE", pidFile_);
    env_.insert("FAKE_MARKER", marker_);
}

void TestRenderAnimation::cleanup() {
    // A fake that a failed check left running.
    if (QFile::exists(pidFile_) && Running(fakePid())) ::kill(static_cast<pid_t>(fakePid()), SIGKILL);
}

void TestRenderAnimation::fakeFfmpeg(const QByteArray& script) {
    const QString bin = dir_->filePath("bin");
    QVERIFY(QDir().mkpath(bin));
    WriteAll(bin + "/ffmpeg", "#!/bin/sh\necho $$ > \"$FAKE_PIDFILE\"\n" + script + "\n");
    QVERIFY(QFile::setPermissions(bin + "/ffmpeg", QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                       QFileDevice::ExeOwner));
    env_.insert("PATH", bin + ":" + env_.value("PATH"));
}

void TestRenderAnimation::failingFfmpegLeavesTheOldVideo_data() {
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QStringList>("messages");  // %V: the video's path

    QTest::newRow("fails after reading every frame")
        << QByteArray("cat > /dev/null\necho 'frame=4 fps=0.0' >&2\n"
                      "echo 'Error opening output files: Read-only file system' >&2\nexit 1")
        << QStringList{"ffmpeg could not make the video: Error opening output files: Read-only file system"};
    QTest::newRow("fails before reading a frame")
        << QByteArray("echo 'Unknown encoder' >&2\necho \"Unknown encoder 'libx264'\" >&2\nexit 1")
        << QStringList{"ffmpeg could not make the video: Unknown encoder 'libx264'"};
    QTest::newRow("names the file it was given")
        << QByteArray("cat > /dev/null\nfor a; do last=$a; done\n"
                      "echo \"Error writing trailer of $last: No space left on device\" >&2\nexit 1")
        << QStringList{"Error writing trailer of %V: No space left on device"};
    QTest::newRow("killed by a signal") << QByteArray("cat > /dev/null\nkill -KILL $$")
                                        << QStringList{"ffmpeg could not make the video", "%V"};
    QTest::newRow("reads every frame but never ends")
        << QByteArray("cat > /dev/null\nexec sleep 600")
        << QStringList{"ffmpeg did not finish within 1 s after the last frame and was stopped", "%V"};
    QTest::newRow("takes no frame and never ends")
        << QByteArray("exec sleep 600") << QStringList{"ffmpeg took no frame for 1 s and was stopped", "%V"};
}

void TestRenderAnimation::failingFfmpegLeavesTheOldVideo() {
    QFETCH(QByteArray, script);
    QFETCH(QStringList, messages);
    fakeFfmpeg(script);
    env_.insert("PELORIN_FFMPEG_WAIT_SECONDS", "1");

    const RenderRun r = RunRenderCommand({"--batch", "anim.txt", "--anim-video", video_, "--out", dir_->filePath("out")},
                                         data_, &env_);
    QVERIFY(r.finished);
    QCOMPARE(r.exitCode, 1);
    for (QString m : messages) QVERIFY2(r.err.contains(m.replace("%V", video_)), qPrintable(r.err));
    QVERIFY2(!r.err.contains("stopped taking frames"), qPrintable(r.err));
    QCOMPARE(r.lines, QStringList());
    QCOMPARE(ReadAll(video_), QByteArray("the video of an earlier run"));
    QCOMPARE(FilesBelow(videoDir_), QStringList{"anim.mp4"});  // no temporary file left
    QVERIFY(QFile::exists(pidFile_));
    QVERIFY2(!Running(fakePid()), "ffmpeg was left running");
}

// What ffmpeg writes to the name it is given becomes the video, under the
// video's own name, however that name is encoded.
void TestRenderAnimation::ffmpegsVideoReplacesTheOldOne() {
    fakeFfmpeg("for a; do last=$a; done\ncat > \"$last\"");
    const QByteArray nameBytes = QFile::encodeName(videoDir_) + "/anim\xe9.gif";
    WriteAll(videoDir_ + "/readme", "kept");

    // In this process, to hand the command a name that is not UTF-8.
    const QByteArray pathBefore = qgetenv("PATH");
    qputenv("PATH", env_.value("PATH").toUtf8());
    const RenderRun r = RunRenderInProcess({"--batch", "anim.txt", "--anim-video",
                                            pelorin::ArgumentFromBytes(nameBytes.toStdString()), "--out",
                                            dir_->filePath("out")},
                                           data_);
    qputenv("PATH", pathBefore);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));

    struct stat made {};
    QVERIFY2(::stat(nameBytes.constData(), &made) == 0, "no video under its own name");
    const qint64 size = made.st_size;
    ::unlink(nameBytes.constData());  // QTemporaryDir cannot name it
    QCOMPARE(size, kFrames * kFrameBytes);
    QCOMPARE(ReadAll(video_), QByteArray("the video of an earlier run"));
    QCOMPARE(ReadAll(videoDir_ + "/readme"), QByteArray("kept"));
    for (const QString& name : FilesBelow(videoDir_)) QVERIFY2(!name.startsWith(u'.'), qPrintable(name));
}

void TestRenderAnimation::interruptRemovesTheTemporaryVideo_data() {
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGTERM") << int(SIGTERM);
}

void TestRenderAnimation::interruptRemovesTheTemporaryVideo() {
    QFETCH(int, signal);
    // Takes every frame, then keeps the command waiting for it.
    fakeFfmpeg("cat > /dev/null\n: > \"$FAKE_MARKER\"\nexec sleep 600");
    QProcess command;
    command.setProcessEnvironment(env_);
    command.setWorkingDirectory(data_);
    // Earlier frames, which the interrupted run's new ones must not touch.
    const QString frames = dir_->filePath("frames");
    QVERIFY(QDir().mkpath(frames));
    for (int n = 1; n <= kFrames + 1; ++n)
        WriteAll(frames + QStringLiteral("/wide_frame%1.png").arg(n, 6, 10, QLatin1Char('0')), "old frame");
    const QStringList framesBefore = FilesBelow(frames);
    command.start(QStringLiteral(PELORIN_RENDER_EXE), {"--batch", "anim.txt", "--anim-video", video_, "--anim-frames",
                                                       frames, "--out", dir_->filePath("out")});
    QVERIFY(command.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker_), 120000);
    // The old video and the temporary file being made beside it.
    const QStringList during = FilesBelow(videoDir_);
    QCOMPARE(during.size(), 2);
    QCOMPARE(during.last(), QStringLiteral("anim.mp4"));
    QVERIFY2(during.first().startsWith(".anim.") && during.first().endsWith(".mp4"), qPrintable(during.first()));

    ::kill(static_cast<pid_t>(command.processId()), signal);
    QVERIFY(command.waitForFinished(60000));
    QCOMPARE(command.exitStatus(), QProcess::CrashExit);  // ended by the signal, as without the handler
    QCOMPARE(FilesBelow(videoDir_), QStringList{"anim.mp4"});
    QCOMPARE(ReadAll(video_), QByteArray("the video of an earlier run"));
    // This run's frames, all written by then, went with their temporary folder.
    QCOMPARE(QDir(frames).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name), framesBefore);
    for (const QString& name : framesBefore) QCOMPARE(ReadAll(frames + "/" + name), QByteArray("old frame"));
}

void TestRenderAnimation::framesFolderHoldsThisRunOnly() {
    const QString frames = dir_->filePath("frames");
    QVERIFY(QDir().mkpath(frames + "/wide_frame000011.png"));  // a folder, not a frame
    QStringList kept{"other.png", "wide_frame1.png", "wide_frame00001.png", "wide_frame00000a.png",
                     "xwide_frame000002.png", "wide_frame000002.png.bak", "wide_frame000003.PNG", "narrow_frame000001.png"};
    for (const QString& name : kept) WriteAll(frames + "/" + name, "not a frame of this run");
    for (int n = 1; n <= 9; ++n) WriteAll(frames + QStringLiteral("/wide_frame%1.png").arg(n, 6, 10, QLatin1Char('0')), "old");
    WriteAll(frames + "/wide_frame0000012.png", "old, seven digits");

    const RenderRun r = RunRenderCommand({"--batch", "anim.txt", "--anim-frames", frames, "--out", dir_->filePath("out")},
                                         data_);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QStringList expected = kept;
    for (int n = 1; n <= kFrames; ++n) expected << QStringLiteral("wide_frame%1.png").arg(n, 6, 10, QLatin1Char('0'));
    expected.sort();
    QCOMPARE(QDir(frames).entryList(QDir::Files | QDir::Hidden, QDir::Name), expected);
    QVERIFY(QFileInfo(frames + "/wide_frame000011.png").isDir());
    for (const QString& name : kept) QCOMPARE(ReadAll(frames + "/" + name), QByteArray("not a frame of this run"));
    QCOMPARE(QImage(frames + "/wide_frame000004.png").size(), QSize(410, 500));
}

// This run's frames take the place of the earlier ones only once the whole
// run has succeeded: a run that fails, in the middle of its animation or
// after it, leaves the longer earlier set byte for byte as it was, and no
// temporary file or folder; the next run that succeeds replaces them all.
void TestRenderAnimation::failingRunKeepsTheEarlierFrames_data() {
    QTest::addColumn<QByteArray>("ffmpeg");  // a fake ffmpeg's script; empty: no video
    QTest::addColumn<QString>("obstacle");   // what makes the run fail

    QTest::newRow("fails after the animation") << QByteArray() << "a file where the output folder would be";
    QTest::newRow("fails after two frames")
        << QByteArray("head -c " + QByteArray::number(2 * kFrameBytes) + " > /dev/null\necho 'Broken pipe' >&2\nexit 1")
        << "";
    QTest::newRow("a folder under the third frame's name") << QByteArray() << "a folder where frame 3 would be";
}

void TestRenderAnimation::failingRunKeepsTheEarlierFrames() {
    QFETCH(QByteArray, ffmpeg);
    QFETCH(QString, obstacle);
    const QString frames = dir_->filePath("frames");
    QVERIFY(QDir().mkpath(frames));
    const int earlier = kFrames + 3;
    const auto frameName = [](int n) { return QStringLiteral("wide_frame%1.png").arg(n, 6, 10, QLatin1Char('0')); };
    const auto entries = [&] {
        return QDir(frames).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    };
    for (int n = 1; n <= earlier; ++n)
        if (n != 3 || !obstacle.contains("frame 3")) WriteAll(frames + "/" + frameName(n), "old frame " + QByteArray::number(n));
    WriteAll(frames + "/other.png", "not a frame");
    if (obstacle.contains("output folder")) WriteAll(dir_->filePath("out"), obstacle.toUtf8());
    if (obstacle.contains("frame 3")) QVERIFY(QDir().mkpath(frames + "/" + frameName(3)));
    const QStringList before = entries();
    QStringList args{"--batch", "anim.txt", "--anim-frames", frames, "--out", dir_->filePath("out")};
    if (!ffmpeg.isEmpty()) {
        fakeFfmpeg(ffmpeg);
        args << "--anim-video" << video_;
    }

    const RenderRun failed = RunRenderCommand(args, data_, &env_);
    QCOMPARE(failed.exitCode, 1);
    QCOMPARE(entries(), before);  // no temporary file or folder left, none removed
    for (int n = 1; n <= earlier; ++n)
        if (n != 3 || !obstacle.contains("frame 3"))
            QCOMPARE(ReadAll(frames + "/" + frameName(n)), "old frame " + QByteArray::number(n));

    if (obstacle.contains("output folder")) QVERIFY(QFile::remove(dir_->filePath("out")));
    if (obstacle.contains("frame 3")) QVERIFY(QDir(frames).rmdir(frameName(3)));
    if (!ffmpeg.isEmpty()) fakeFfmpeg("cat > /dev/null\nfor a; do last=$a; done\necho video > \"$last\"");
    const RenderRun done = RunRenderCommand(args, data_, &env_);
    QVERIFY2(done.exitCode == 0, qPrintable(done.err));
    QStringList expected{"other.png"};
    for (int n = 1; n <= kFrames; ++n) expected << frameName(n);
    QCOMPARE(entries(), expected);
    for (int n = 1; n <= kFrames; ++n)
        QCOMPARE(QImage(frames + "/" + frameName(n)).size(), QSize(410, 500));
}

void TestRenderAnimation::frameNamesThatAreInputsAreRefused_data() {
    QTest::addColumn<QString>("input");   // in the data folder
    QTest::addColumn<QString>("frame");   // its name in the frames folder
    QTest::addColumn<QString>("how");     // "file" (the input itself), "hard link" or "link"

    QTest::newRow("the batch file") << "wide_frame000002.png" << "wide_frame000002.png" << "file";
    QTest::newRow("a data file, hard-linked") << "narrow.asg" << "wide_frame000001.png" << "hard link";
    QTest::newRow("the legend, by a symbolic link") << "classes.leg" << "wide_frame000007.png" << "link";
}

void TestRenderAnimation::frameNamesThatAreInputsAreRefused() {
    QFETCH(QString, input);
    QFETCH(QString, frame);
    QFETCH(QString, how);

    QString batch = "anim.txt", frames = dir_->filePath("frames");
    if (how == "file") {
        QVERIFY(QFile::rename(data_ + "/anim.txt", data_ + "/" + input));
        batch = input;
        frames = data_;
    } else {
        QVERIFY(QDir().mkpath(frames));
        const QByteArray from = QFile::encodeName(data_ + "/" + input), to = QFile::encodeName(frames + "/" + frame);
        QCOMPARE(how == "link" ? ::symlink(from.constData(), to.constData()) : ::link(from.constData(), to.constData()), 0);
    }
    const QStringList framesBefore = FilesBelow(frames);
    const QByteArray inputBefore = ReadAll(data_ + "/" + input);

    const RenderRun r = RunRenderCommand({"--batch", batch, "--anim-frames", frames, "--out", dir_->filePath("out")},
                                         data_);
    QCOMPARE(r.exitCode, 2);
    QVERIFY2(r.err.contains("would replace the input file"), qPrintable(r.err));
    QVERIFY2(r.err.contains(frame), qPrintable(r.err));
    QCOMPARE(FilesBelow(frames), framesBefore);  // nothing removed, no frame written
    QCOMPARE(ReadAll(data_ + "/" + input), inputBefore);
    QVERIFY(!QFileInfo::exists(dir_->filePath("out")));
}

QTEST_MAIN(TestRenderAnimation)
#include "tst_renderanimation.moc"
