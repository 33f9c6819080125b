#include "cli/RenderCommand.h"

#include <QTemporaryDir>
#include <QtTest>

#include <cstdlib>
#include <new>
#include <sstream>

// Memory that runs out, on this thread only: while armed, every request of
// at least gFailFrom bytes fails as a full memory would. Other threads (Qt's)
// are left alone.
namespace {
thread_local std::size_t gFailFrom = 0;  // 0: nothing fails
}  // namespace

void* operator new(std::size_t size) {
    if (gFailFrom != 0 && size >= gFailFrom) throw std::bad_alloc();
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

using namespace pelorin;

class TestOutOfMemory : public QObject {
    Q_OBJECT

private slots:
    // Each row: how large a request is the first to fail. Wherever the
    // command runs out (reading its arguments, setting up its state, scanning
    // and drawing), it says so and ends with status 1 instead of aborting.
    void reportedAtTheCommandsBoundary_data() {
        QTest::addColumn<int>("failFrom");
        QTest::newRow("requests of a kilobyte") << 1024;
        QTest::newRow("requests of a megabyte") << (1 << 20);
    }
    void reportedAtTheCommandsBoundary() {
        QFETCH(int, failFrom);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QStringList arguments{QStringLiteral(PELORIN_FIXTURES "/cli/hand/tiny.asg"), QStringLiteral("--out"),
                                    dir.path()};
        std::ostringstream out, err;
        gFailFrom = static_cast<std::size_t>(failFrom);
        const int status = RenderMain(arguments, out, err);
        gFailFrom = 0;
        QCOMPARE(status, 1);
        QCOMPARE(QString::fromStdString(err.str()), QStringLiteral("pelorin-render: Out of memory\n"));
    }

    // The same command with memory to spare draws: the failures above come
    // from the memory, not from the arguments.
    void drawsWithMemory() {
        QTemporaryDir dir;
        std::ostringstream out, err;
        const int status = RenderMain({QStringLiteral(PELORIN_FIXTURES "/cli/hand/tiny.asg"), QStringLiteral("--out"),
                                       dir.path()},
                                      out, err);
        QCOMPARE(QString::fromStdString(err.str()), QString());
        QCOMPARE(status, 0);
    }
};

QTEST_MAIN(TestOutOfMemory)
#include "tst_outofmemory.moc"
