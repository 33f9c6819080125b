#pragma once

// Helpers the tests of several areas share: files in temporary folders, a
// Platform that a test scripts, fresh state and view models, picture checks.

#include "picture/Canvas.h"
#include "core/ProgramState.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pelorin::test {

// The state is large; tests keep it on the heap.
inline std::unique_ptr<ProgramState> NewState() { return std::make_unique<ProgramState>(); }

// The whole file; empty when it cannot be read.
inline QByteArray ReadAll(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}
inline QByteArray ReadAll(const std::string& path) { return ReadAll(QString::fromStdString(path)); }

// Replaces the file's contents; a file that cannot be written fails the test.
inline void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    f.write(bytes);
}
inline void WriteAll(const std::string& path, const QByteArray& bytes) {
    WriteAll(QString::fromStdString(path), bytes);
}

// A file name in `dir`, as the program's functions take it.
inline std::string PathIn(const QTemporaryDir& dir, const QString& name) {
    return QFile::encodeName(dir.filePath(name)).toStdString();
}

// Writes `name` in `dir` and returns its path. Used where the path is needed
// at once, so a file that cannot be written ends the run.
inline std::string WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& text) {
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) qFatal("cannot write %s", qPrintable(path));
    f.write(text);
    return PathIn(dir, name);
}

// Every pixel of the picture is white.
inline bool AllWhite(const Canvas& c) {
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x)
            if (c.pixel(x, y) != clWhite) return false;
    return true;
}

}  // namespace pelorin::test
