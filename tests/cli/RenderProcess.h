#pragma once

// Running pelorin-render, in this process (the tables) or as the built
// executable (the smoke tests), and looking at what it wrote.

#include "cli/RenderCommand.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <sstream>

struct RenderRun {
    int exitCode = -1;
    bool finished = false;
    QStringList lines;  // stdout, one entry per line
    QString err;
};

inline QStringList OutputLines(QString out) {
    if (out.endsWith(u'\n')) out.chop(1);
    return out.isEmpty() ? QStringList() : out.split(u'\n');
}

// The command's whole work through RenderMain, in the given current folder:
// the same parsing, drawing and output as the executable, without a process.
inline RenderRun RunRenderInProcess(const QStringList& args, const QString& workDir = {},
                                    const pelorin::ScanOptions& scan = {}) {
    const QString before = QDir::currentPath();
    if (!workDir.isEmpty()) QDir::setCurrent(workDir);
    std::ostringstream out, err;
    RenderRun r;
    r.exitCode = pelorin::RenderMain(args, out, err, scan);
    r.finished = true;
    QDir::setCurrent(before);
    r.lines = OutputLines(QString::fromStdString(out.str()));
    r.err = QString::fromStdString(err.str());
    return r;
}

// The built executable, for the smoke tests of what only a process shows.
// `env`, when given, replaces the environment the command inherits.
inline RenderRun RunRenderCommand(const QStringList& args, const QString& workDir = {},
                                  const QProcessEnvironment* env = nullptr) {
    QProcess p;
    if (!workDir.isEmpty()) p.setWorkingDirectory(workDir);
    if (env) p.setProcessEnvironment(*env);
    p.start(QStringLiteral(PELORIN_RENDER_EXE), args);
    RenderRun r;
    r.finished = p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit;
    r.exitCode = p.exitCode();
    r.lines = OutputLines(QString::fromUtf8(p.readAllStandardOutput()));
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// Copies the files of a fixture folder into `to` (created when missing).
inline bool CopyFixtureFolder(const QString& from, const QString& to) {
    QDir().mkpath(to);
    const QDir src(from);
    for (const QString& name : src.entryList(QDir::Files)) {
        if (!QFile::copy(src.filePath(name), QDir(to).filePath(name))) return false;
    }
    return true;
}

// Every file below `dir`, as paths relative to it, sorted.
inline QStringList FilesBelow(const QString& dir) {
    QStringList files;
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) files << QDir(dir).relativeFilePath(it.next());
    files.sort();
    return files;
}

// "" when the two pictures are equal pixel for pixel, else where they differ.
inline QString ImageDifference(const QImage& actual, const QImage& expected) {
    if (actual.isNull()) return QStringLiteral("no picture");
    if (actual.size() != expected.size())
        return QStringLiteral("size %1x%2, expected %3x%4")
            .arg(actual.width())
            .arg(actual.height())
            .arg(expected.width())
            .arg(expected.height());
    const QImage a = actual.convertToFormat(QImage::Format_RGB32);
    const QImage e = expected.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb pa = a.pixel(x, y) & 0xFFFFFF, pe = e.pixel(x, y) & 0xFFFFFF;
            if (pa != pe)
                return QStringLiteral("pixel (%1, %2) is #%3, expected #%4")
                    .arg(x)
                    .arg(y)
                    .arg(pa, 6, 16, QLatin1Char('0'))
                    .arg(pe, 6, 16, QLatin1Char('0'));
        }
    }
    return {};
}
