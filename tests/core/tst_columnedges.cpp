// The edge n columns down must be the very double n single steps leave: the
// graphs jump over long runs of one colour with it and step cell by cell
// elsewhere, and one bit of difference moves a rounded pixel edge.

#include "core/ColumnEdges.h"

#include <QtTest>

#include <cmath>
#include <cstdint>
#include <cstring>

using namespace pelorin;

namespace {

double StepByStep(double edge, double height, std::int64_t n) {
    for (std::int64_t k = 0; k < n; ++k) edge = NextColumnEdge(edge, height);
    return edge;
}

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

class TestColumnEdges : public QObject {
    Q_OBJECT

private slots:
    void jumpEqualsSteps_data() {
        QTest::addColumn<double>("edge");
        QTest::addColumn<double>("height");
        QTest::addColumn<qint64>("n");

        // Heights of real pictures: a plot height over its columns.
        QTest::newRow("400 px over 3 columns") << 10.0 << 400.0 / 3.0 << qint64(1000);
        QTest::newRow("over 7 columns, long") << 10.0 << 400.0 / 7.0 << qint64(200000);
        QTest::newRow("thin cells across binades") << 10.0 << 0.0037 << qint64(3000000);
        QTest::newRow("a lower file's start") << 10.0 + 480.0 * (3.0 / 11.0) << 480.0 / 11.0 << qint64(50000);
        QTest::newRow("ties to even") << 1.0 << std::ldexp(1.0, -53) * 3 << qint64(100);
        QTest::newRow("too small to move") << 1000.0 << 1e-20 << qint64(1000);
        QTest::newRow("from zero") << 0.0 << 0.1 << qint64(100000);
        QTest::newRow("upwards") << -5.0 << -0.3 << qint64(100000);
        QTest::newRow("crossing zero") << -50.0 << 0.7 << qint64(1000);
        QTest::newRow("no step") << 12.5 << 0.3 << qint64(0);
        QTest::newRow("short run") << 12.5 << 0.3 << qint64(7);
    }
    void jumpEqualsSteps() {
        QFETCH(double, edge);
        QFETCH(double, height);
        QFETCH(qint64, n);
        const double expected = StepByStep(edge, height, n);
        const double got = ColumnEdgeAfter(edge, height, n);
        QVERIFY2(SameBits(got, expected), qPrintable(QStringLiteral("%1 against %2 step by step")
                                                         .arg(got, 0, 'g', 17)
                                                         .arg(expected, 0, 'g', 17)));
    }
};

QTEST_GUILESS_MAIN(TestColumnEdges)
#include "tst_columnedges.moc"
