// Frame, depth axis, time axis and title of a graph picture.

#include "render/Axes.h"
#include "tests/render/RenderTestUtil.h"

#include <QtTest>

using namespace pelorin;
using namespace pelorin::test;

namespace {

// The time ticks below the plot, read back from the picture: black pixels
// in a row between the frame and the labels, right of the depth labels.
QList<int> BottomTicks(const Canvas& c, int yb) {
    QList<int> xs;
    for (int x = 30; x < c.width(); ++x)
        if (c.pixel(x, yb + 2) == clBlack) xs << x;
    return xs;
}

QList<int> TopTicks(const Canvas& c) {
    QList<int> xs;
    for (int x = 30; x < c.width(); ++x)
        if (c.pixel(x, 17) == clBlack) xs << x;
    return xs;
}

struct Axes {
    std::unique_ptr<ProgramState> state = NewState();
    Canvas canvas{1000, 300};
    double HDist = 0, VDist = 0;

    Axes(int minRows, int maxRows, int maxCols, double colSize = 50, const std::string& path = "/d/x.asg",
         const std::string& units = "mg/l") {
        state->MinNoRows = minRows;
        state->MaxNoRows = maxRows;
        state->MaxNoCols = maxCols;
        HDist = 955.0 / (maxRows - minRows);
        VDist = 260.0 / maxCols;
        const PlotGeometry geometry = PlotGeometry::Of(canvas.width(), canvas.height(), minRows, maxRows, 0, maxCols);
        QCOMPARE(geometry.hDist(), HDist);
        QCOMPARE(geometry.vDist(), VDist);
        ShowAxes(canvas, *state, geometry, colSize, path, units);
    }
};

QStringList Labels(const TimeAxis& axis) {
    QStringList out;
    for (const TimeMark& m : axis.marks) out << QString::fromStdString(m.label) + (m.ticks ? "" : "!");
    return out;
}

}  // namespace

class TestAxes : public QObject {
    Q_OBJECT

private slots:
    void frameAroundPlot();
    void depthTicks_data();
    void depthTicks();
    void timeScale_data();
    void timeScale();
    void timeTicksOnPicture_data();
    void timeTicksOnPicture();
    void unitLabelStandsOnItsTick();
    void title_data();
    void title();
};

void TestAxes::frameAroundPlot() {
    Axes a(0, 2000, 20);
    const Canvas& c = a.canvas;
    for (auto [x, y] : {std::pair{30, 20}, {985, 20}, {985, 280}, {30, 280}, {500, 20}, {500, 280}, {30, 150}, {985, 150}})
        QVERIFY2(c.pixel(x, y) == clBlack, qPrintable(QStringLiteral("(%1, %2)").arg(x).arg(y)));
    // Inside and just outside the frame is white.
    for (auto [x, y] : {std::pair{31, 21}, {984, 279}, {500, 150}, {986, 100}, {500, 19}})
        QVERIFY2(c.pixel(x, y) == clWhite, qPrintable(QStringLiteral("(%1, %2)").arg(x).arg(y)));
}

void TestAxes::depthTicks_data() {
    QTest::addColumn<int>("maxCols");
    QTest::addColumn<QList<int>>("tickYs");
    QTest::addColumn<QStringList>("labels");
    // 20 columns of 50 mm: 0, 500 and 1000 mm, the last on the bottom line.
    QTest::newRow("20 columns") << 20 << QList<int>{20, 150, 280} << QStringList{"0", "500", "1000"};
    // 200 columns (VDist 1.3): 0 to 5000 mm only, every 13 pixels, in the
    // upper half of the plot.
    QList<int> ys;
    QStringList labels;
    for (int i = 0; i <= 10; ++i) {
        ys << 20 + 13 * i;
        labels << QString::number(500 * i);
    }
    QTest::newRow("200 columns") << 200 << ys << labels;
}

void TestAxes::depthTicks() {
    QFETCH(int, maxCols);
    QFETCH(QList<int>, tickYs);
    QFETCH(QStringList, labels);
    Axes a(0, 10000, maxCols);
    const Canvas& c = a.canvas;
    // Right-hand ticks x 985..989: exactly at the listed rows (above the
    // time labels).
    QList<int> right;
    for (int y = 0; y < 285; ++y)
        if (c.pixel(987, y) == clBlack) right << y;
    QCOMPARE(right, tickYs);
    for (int y : tickYs) {
        QCOMPARE(c.pixel(989, y), clBlack);
        QCOMPARE(c.pixel(990, y), clWhite);
        QCOMPARE(c.pixel(29, y), clBlack);  // left tick, right of any label
    }
    // The last label is drawn last, so its whole box shows it; the others
    // down to where the next box starts.
    for (int i = 0; i < labels.size(); ++i) {
        const int next = i + 1 < tickYs.size() ? tickYs[i + 1] - 6 : c.height();
        QVERIFY2(ShowsText(c, 0, tickYs[i] - 6, labels[i].toStdString(), next), qPrintable(labels[i]));
    }
    QVERIFY(ShowsText(c, 0, 0, "DEPTH (mm)", 14));
}

void TestAxes::timeScale_data() {
    QTest::addColumn<int>("minRows");
    QTest::addColumn<int>("maxRows");
    QTest::addColumn<int>("ticInt");
    QTest::addColumn<QStringList>("labels");  // "!" marks a label without ticks
    QTest::newRow("years 0-2000: every 200, y BP at 1000")
        << 0 << 2000 << 1
        << QStringList{"    0", "  200", "  400", "  600", "  800", "y BP", " 1200", " 1400", " 1600", " 1800", " 2000"};
    QTest::newRow("years 5-16: every year from 5, y BP at 10")
        << 5 << 16 << 1
        << QStringList{"    5", "    6", "    7", "    8", "    9", "y BP", "   11", "   12", "   13", "   14", "   15"};
    QStringList k10;
    for (int i = 0; i <= 10; ++i) {
        k10 << QStringLiteral("%1").arg(i, 5);
        if (i == 5) k10 << "ky BP!";
    }
    QTest::newRow("ky 0-10000: ky BP over 5") << 0 << 10000 << 1 << k10;
    QStringList k45;
    for (int i = 0; i <= 45; i += 3) {
        k45 << QStringLiteral("%1").arg(i, 5);
        if (i == 21) k45 << "ky BP!";  // at 22000, between the ticks of 21 and 24
    }
    QTest::newRow("ky 0-45000: TicInt 3, ky BP alone at 22") << 0 << 45000 << 3 << k45;
    QTest::newRow("ky 0-5: only year 0, ky BP over it") << 0 << 5 << 1 << QStringList{"    0", "ky BP!"};
}

void TestAxes::timeScale() {
    QFETCH(int, minRows);
    QFETCH(int, maxRows);
    QFETCH(int, ticInt);
    QFETCH(QStringList, labels);
    const TimeAxis axis = PlanTimeAxis(PlotGeometry::Of(1000, 300, minRows, maxRows, 0, 1));
    QCOMPARE(axis.ticInt, ticInt);
    QCOMPARE(Labels(axis), labels);
    // The window's ends sit on the frame.
    for (const TimeMark& m : axis.marks) {
        QVERIFY(m.x >= 30 && m.x <= 985);
        if (m.label == "ky BP") QCOMPARE(m.labelShift, 3);
    }
}

void TestAxes::timeTicksOnPicture_data() {
    QTest::addColumn<int>("minRows");
    QTest::addColumn<int>("maxRows");
    QTest::addColumn<QList<int>>("years");
    QTest::addColumn<int>("ticInt");
    QTest::newRow("years 0-2000") << 0 << 2000 << QList<int>{2000, 1800, 1600, 1400, 1200, 1000, 800, 600, 400, 200, 0} << 1;
    QTest::newRow("years 5-16") << 5 << 16 << QList<int>{15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5} << 1;
    QList<int> k45;
    for (int y = 45000; y >= 0; y -= 3000) k45 << y;
    QTest::newRow("ky 0-45000") << 0 << 45000 << k45 << 3;
    QTest::newRow("ky 0-5") << 0 << 5 << QList<int>{0} << 1;
}

void TestAxes::timeTicksOnPicture() {
    QFETCH(int, minRows);
    QFETCH(int, maxRows);
    QFETCH(QList<int>, years);
    QFETCH(int, ticInt);
    Axes a(minRows, maxRows, 20);
    QCOMPARE(a.state->TicInt, ticInt);
    const QList<int> bottom = BottomTicks(a.canvas, 280);
    QCOMPARE(TopTicks(a.canvas), bottom);
    QCOMPARE(bottom.size(), years.size());
    // Each tick within half a pixel of its year's exact place, the window's
    // ends exactly on the frame.
    for (int i = 0; i < years.size(); ++i) {
        const double exact = 30 + double(maxRows - years[i]) * 955 / (maxRows - minRows);
        QVERIFY2(std::abs(bottom[i] - exact) <= 0.5, qPrintable(QString::number(years[i])));
        if (years[i] == maxRows) QCOMPARE(bottom[i], 30);
        if (years[i] == minRows) QCOMPARE(bottom[i], 985);
    }
}

void TestAxes::unitLabelStandsOnItsTick() {
    {
        // "y BP" replaces the number of the tick at 1000 years (x 508).
        Axes a(0, 2000, 20);
        const int w = a.canvas.textWidth("y BP");
        QVERIFY(ShowsText(a.canvas, 508 - w / 2, 285, "y BP"));
        QVERIFY(ShowsText(a.canvas, 985 - a.canvas.textWidth("    0") / 2, 285, "    0"));
    }
    {
        // "ky BP" at 22000 years (x round(23000 * 955 / 45000) + 30 = 518),
        // 3 pixels right of centre, with no tick of its own.
        Axes a(0, 45000, 20);
        const int w = a.canvas.textWidth("ky BP");
        QVERIFY(ShowsText(a.canvas, 518 - w / 2 + 3, 285, "ky BP"));
        QCOMPARE(a.canvas.pixel(518, 282), clWhite);
    }
}

void TestAxes::title_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("shown");
    const QString infix = "   UNITS: mg/l";  // 14 characters
    const QString p66 = "/data/" + QString(56, 'a') + ".asg";
    QTest::newRow("80 characters drawn whole") << p66 << p66 + infix;
    const QString p67 = "/data/" + QString(57, 'b') + ".asg";
    const QString whole = p67 + infix;
    QTest::newRow("81 characters cut to 80") << p67 << whole.left(3) + "..." + whole.right(74);
}

void TestAxes::title() {
    QFETCH(QString, path);
    QFETCH(QString, shown);
    QCOMPARE(QString::fromStdString(GraphTitle(path.toStdString(), "mg/l")), shown);
    QCOMPARE(shown.size(), 80);
    Axes a(0, 2000, 20, 50, path.toStdString(), "mg/l");
    const int w = a.canvas.textWidth(shown.toStdString());
    QVERIFY(ShowsText(a.canvas, 507 - w / 2, 0, shown.toStdString()));
}

QTEST_MAIN(TestAxes)
#include "tst_axes.moc"
