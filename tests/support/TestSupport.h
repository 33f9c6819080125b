#pragma once

// Helpers the tests of several areas share: files in temporary folders, a
// Platform that a test scripts, fresh state and view models, picture checks.

#include "picture/Canvas.h"
#include "core/PelorinError.h"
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
#include <string_view>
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

// Runs `call` and checks that it throws the program's error whose message
// (the system's text, without the file) begins with `message` and, unless
// `line` is -1, names this line (0: none known). Use as
// QVERIFY(ExpectError(...)); a mismatch says what was thrown instead.
template <typename Call>
inline bool ExpectError(Call&& call, std::string_view message, long line = -1) {
    try {
        call();
    } catch (const PelorinError& e) {
        if (e.message().rfind(message, 0) == 0 && (line == -1 || e.line() == line)) return true;
        QTest::qFail(qPrintable(QStringLiteral("threw \"%1\" at line %2, expected \"%3\" at line %4")
                                    .arg(QString::fromStdString(e.message()))
                                    .arg(e.line())
                                    .arg(QString::fromUtf8(message.data(), qsizetype(message.size())))
                                    .arg(line)),
                     __FILE__, __LINE__);
        return false;
    }
    QTest::qFail("no error thrown", __FILE__, __LINE__);
    return false;
}

// A matrix of `rows` rows of `cols` distinct decimals, `valuesPerLine` to a
// line, each line ended by `lineEnd`; row values start at row `from`.
inline QByteArray MatrixText(int rows, int cols, const char* lineEnd, int valuesPerLine, int from = 0) {
    QByteArray text;
    for (int r = from; r < from + rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            text += QByteArray::number((r * 7 + c * 13) % 101 - 3) + '.' + QByteArray::number((r + c) % 10);
            text += (c + 1) % valuesPerLine == 0 || c + 1 == cols ? QByteArray(lineEnd) : QByteArray(" ");
        }
    }
    return text;
}

}  // namespace pelorin::test
