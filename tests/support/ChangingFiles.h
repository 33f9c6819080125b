#pragma once

// Data files that change after their scan, as another program changes them:
// rewritten in place with the old size and modification time, or replaced by
// a new file renamed over the name.

#include "tests/support/TestSupport.h"

#include <QByteArray>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace pelorin::test {

// The same values in two layouts of one size whose rows start at other
// places: the first pads every row, the second puts all the padding behind
// its first row. A reader trusting the first layout's row starts in the
// second meets the middles of rows.
inline std::pair<QByteArray, QByteArray> TwoLayouts(const QByteArray& header, int rows, int cols) {
    QByteArray a = header, b = header;
    for (int r = 1; r <= rows; ++r) {
        QByteArray line;
        for (int c = 1; c <= cols; ++c)
            line += (c > 1 ? " " : "") + QByteArray::number(((7 * r + 3 * c) % 23) * 0.5 + 1);
        a += line + "  \n";
        b += line + (r == 1 ? QByteArray(2 * rows, ' ') : QByteArray()) + "\n";
    }
    return {a, b};
}

// Rewrites `path` in place with `text` of the same size and puts the
// modification time back; the change time moves with the clock's coarse
// tick, which is waited for.
inline void RewriteKeepingTime(const std::string& path, const QByteArray& text) {
    struct stat before {};
    QVERIFY(::stat(path.c_str(), &before) == 0);
    QCOMPARE(text.size(), qsizetype(before.st_size));
    const int fd = ::open(path.c_str(), O_WRONLY);
    QVERIFY(fd >= 0);
    const ssize_t wrote = ::pwrite(fd, text.constData(), static_cast<size_t>(text.size()), 0);
    ::close(fd);
    QCOMPARE(wrote, ssize_t(text.size()));
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    struct stat after {};
    do {
        QVERIFY(::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0);
        QVERIFY(::stat(path.c_str(), &after) == 0);
    } while (after.st_ctim.tv_sec == before.st_ctim.tv_sec && after.st_ctim.tv_nsec == before.st_ctim.tv_nsec);
    QCOMPARE(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    QCOMPARE(after.st_size, before.st_size);
}

// The safe save of a model run: a new file renamed over the name.
inline void ReplaceByRename(const std::string& path, const QByteArray& text) {
    const std::string fresh = path + ".new";
    WriteAll(fresh, text);
    QVERIFY(std::rename(fresh.c_str(), path.c_str()) == 0);
}

enum class Change { Rewrite, Rename };

inline void ChangeFile(Change how, const std::string& path, const QByteArray& text) {
    if (how == Change::Rewrite) RewriteKeepingTime(path, text);
    else ReplaceByRename(path, text);
}

}  // namespace pelorin::test
