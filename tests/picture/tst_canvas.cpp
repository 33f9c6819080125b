#include "picture/Canvas.h"
#include "picture/CanvasRecord.h"
#include "tests/support/TestSupport.h"

#include <QtTest>

#include <cstdint>
#include <functional>
#include <new>
#include <vector>

using namespace pelorin;
using namespace pelorin::test;

namespace {

// First pixel of the canvas that differs from `expected(x, y)`, as a message.
QString FirstDifference(const Canvas& c, const std::function<Color(int, int)>& expected) {
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x)
            if (c.pixel(x, y) != expected(x, y))
                return QStringLiteral("pixel (%1, %2) is %3, expected %4")
                    .arg(x).arg(y)
                    .arg(c.pixel(x, y), 6, 16, QLatin1Char('0'))
                    .arg(expected(x, y), 6, 16, QLatin1Char('0'));
    return {};
}

// The recorded calls painted again onto a fresh canvas of the same size.
Canvas Replay(const Canvas& recorded) {
    Canvas c(recorded.width(), recorded.height());
    for (const DrawOp& op : recorded.record()->ops()) {
        c.setPenColor(op.pen);
        c.setBrushColor(op.brush);
        switch (op.kind) {
        case DrawOp::Fill:
        case DrawOp::Box: c.rectangle(op.x1, op.y1, op.x2, op.y2); break;
        case DrawOp::Line:
            c.moveTo(op.x1, op.y1);
            c.lineTo(op.x2, op.y2);
            break;
        case DrawOp::Point: c.setPixel(op.x1, op.y1, op.pen); break;
        case DrawOp::Text: c.textOut(op.x1, op.y1, op.text); break;
        }
    }
    return c;
}

// A climate strip's marks: a tick and the period's name for each of
// `records` records, spread over `span` pixels from `from`.
void ClimateMarks(Canvas& c, int records, int from, int span,
                  const std::vector<const char*>& names = {"Period 1", "Period 2"}) {
    for (int i = 0; i < records; ++i) {
        const int x = from + static_cast<int>(static_cast<std::int64_t>(i) * span / records);
        c.moveTo(x, 1);
        c.lineTo(x, 10);
        c.textOut(x, 10, names[static_cast<std::size_t>(i) % names.size()]);
    }
}

}  // namespace

class TestCanvas : public QObject {
    Q_OBJECT

private slots:
    void startsWhite();
    void rectangleCoversHalfOpenBox_data();
    void rectangleCoversHalfOpenBox();
    void emptyRectanglePaintsNothing_data();
    void emptyRectanglePaintsNothing();
    void lineToStopsShortOfItsEnd_data();
    void lineToStopsShortOfItsEnd();
    void lineToMovesTheCurrentPoint();
    void linesAreClipped();
    void readBackIsExact_data();
    void readBackIsExact();
    void textOutPaintsBoxAndBlackGlyphs();
    void recordKeepsOnlyWhatShows_data();
    void recordKeepsOnlyWhatShows();
    void imageThatCannotBeMadeIsOutOfMemory();
};

void TestCanvas::startsWhite() {
    Canvas c(17, 9);
    QCOMPARE(c.width(), 17);
    QCOMPARE(c.height(), 9);
    QVERIFY(AllWhite(c));
    QCOMPARE(c.penColor(), clBlack);
    QCOMPARE(c.brushColor(), clWhite);
    QCOMPARE(c.pixel(-1, 0), Color(-1));
    QCOMPARE(c.pixel(17, 0), Color(-1));
    QCOMPARE(c.pixel(0, 9), Color(-1));
    // Painted white or not, the picture it hands out is all white and of its size.
    c.setPenColor(clWhite);
    c.rectangle(0, 0, 17, 9);
    c.setPixel(3, 3, clWhite);
    const Canvas untouched(17, 9);
    for (const Canvas* shown : {static_cast<const Canvas*>(&c), &untouched}) {
        const QImage image = shown->image();
        QCOMPARE(image.size(), QSize(17, 9));
        QCOMPARE(image.format(), QImage::Format_RGB32);
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 17; ++x) QCOMPARE(image.pixel(x, y), ToQRgb(clWhite));
    }
    QCOMPARE(Canvas(0, 9).height(), 0);
}

// Outline in the pen colour and fill in the brush colour over
// x1 <= x < x2, y1 <= y < y2; the canvas clips whatever lies outside.
void TestCanvas::rectangleCoversHalfOpenBox_data() {
    QTest::addColumn<int>("x1");
    QTest::addColumn<int>("y1");
    QTest::addColumn<int>("x2");
    QTest::addColumn<int>("y2");
    QTest::addColumn<Color>("pen");
    QTest::addColumn<Color>("brush");
    QTest::newRow("inside") << 5 << 4 << 15 << 12 << Color(0x0000FF) << Color(0x00FF00);
    QTest::newRow("one pixel") << 3 << 3 << 4 << 4 << Color(0x0000FF) << Color(0x00FF00);
    QTest::newRow("one column") << 3 << 2 << 4 << 20 << Color(0x0000FF) << Color(0x00FF00);
    QTest::newRow("two by two: outline only") << 6 << 6 << 8 << 8 << Color(0x0000FF) << Color(0x00FF00);
    QTest::newRow("pen equals brush") << 2 << 2 << 12 << 9 << Color(0x123456) << Color(0x123456);
    QTest::newRow("over the top-left corner") << -10 << -6 << 5 << 5 << Color(0x0000FF) << Color(0x00FF00);
    QTest::newRow("over the bottom-right corner") << 30 << 20 << 60 << 50 << Color(0x0000FF) << Color(0x00FF00);
    QTest::newRow("covers the canvas") << -1 << -1 << 41 << 31 << Color(0x0000FF) << Color(0x00FF00);
    QTest::newRow("wholly outside") << 50 << 50 << 60 << 60 << Color(0x0000FF) << Color(0x00FF00);
}

void TestCanvas::rectangleCoversHalfOpenBox() {
    QFETCH(int, x1);
    QFETCH(int, y1);
    QFETCH(int, x2);
    QFETCH(int, y2);
    QFETCH(Color, pen);
    QFETCH(Color, brush);
    Canvas c(40, 30);
    c.setPenColor(pen);
    c.setBrushColor(brush);
    c.rectangle(x1, y1, x2, y2);
    const QString diff = FirstDifference(c, [&](int x, int y) {
        if (x < x1 || x >= x2 || y < y1 || y >= y2) return clWhite;
        const bool edge = x == x1 || x == x2 - 1 || y == y1 || y == y2 - 1;
        return edge ? pen : brush;
    });
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
    QCOMPARE(c.penColor(), pen);
    QCOMPARE(c.brushColor(), brush);
}

void TestCanvas::emptyRectanglePaintsNothing_data() {
    QTest::addColumn<int>("x1");
    QTest::addColumn<int>("y1");
    QTest::addColumn<int>("x2");
    QTest::addColumn<int>("y2");
    QTest::newRow("no width") << 5 << 2 << 5 << 20;
    QTest::newRow("no height") << 2 << 7 << 30 << 7;
    QTest::newRow("a point") << 4 << 4 << 4 << 4;
}

void TestCanvas::emptyRectanglePaintsNothing() {
    QFETCH(int, x1);
    QFETCH(int, y1);
    QFETCH(int, x2);
    QFETCH(int, y2);
    Canvas c(40, 30);
    c.setBrushColor(0x00FF00);
    c.rectangle(x1, y1, x2, y2);
    QVERIFY(AllWhite(c));
}

// From the current point up to, not including, the end point.
void TestCanvas::lineToStopsShortOfItsEnd_data() {
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<QList<QPoint>>("painted");
    QTest::newRow("right") << QPoint(2, 5) << QPoint(6, 5)
                           << QList<QPoint>{{2, 5}, {3, 5}, {4, 5}, {5, 5}};
    QTest::newRow("left") << QPoint(6, 5) << QPoint(2, 5)
                          << QList<QPoint>{{6, 5}, {5, 5}, {4, 5}, {3, 5}};
    QTest::newRow("down") << QPoint(3, 1) << QPoint(3, 4) << QList<QPoint>{{3, 1}, {3, 2}, {3, 3}};
    QTest::newRow("up") << QPoint(3, 4) << QPoint(3, 1) << QList<QPoint>{{3, 4}, {3, 3}, {3, 2}};
    QTest::newRow("diagonal") << QPoint(1, 1) << QPoint(4, 4) << QList<QPoint>{{1, 1}, {2, 2}, {3, 3}};
    QTest::newRow("to itself") << QPoint(7, 7) << QPoint(7, 7) << QList<QPoint>{};
    QTest::newRow("one step") << QPoint(7, 7) << QPoint(8, 7) << QList<QPoint>{{7, 7}};
}

void TestCanvas::lineToStopsShortOfItsEnd() {
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    QFETCH(QList<QPoint>, painted);
    Canvas c(12, 10);
    c.setPenColor(0x3366CC);
    c.moveTo(from.x(), from.y());
    c.lineTo(to.x(), to.y());
    const QString diff = FirstDifference(c, [&](int x, int y) {
        return painted.contains(QPoint(x, y)) ? Color(0x3366CC) : clWhite;
    });
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
}

// Joined lines leave no gap: each one starts where the last one stopped and
// paints that point, so a closed path is closed.
void TestCanvas::lineToMovesTheCurrentPoint() {
    Canvas c(12, 10);
    c.moveTo(2, 2);
    c.lineTo(8, 2);
    c.lineTo(8, 6);
    c.lineTo(2, 6);
    c.lineTo(2, 2);
    const QString diff = FirstDifference(c, [](int x, int y) {
        const bool onPath = ((y == 2 || y == 6) && x >= 2 && x <= 8) || ((x == 2 || x == 8) && y >= 2 && y <= 6);
        return onPath ? clBlack : clWhite;
    });
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
}

void TestCanvas::linesAreClipped() {
    Canvas c(10, 10);
    c.setPenColor(0x0000FF);
    c.moveTo(-5, -5);
    c.lineTo(15, 15);
    c.moveTo(-100, 3);
    c.lineTo(100, 3);
    const QString diff = FirstDifference(c, [](int x, int y) {
        return (x == y || y == 3) ? Color(0x0000FF) : clWhite;
    });
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
    c.setPixel(-1, 4, clBlack);
    c.setPixel(10, 4, clBlack);
    QCOMPARE(c.pixel(9, 4), clWhite);
}

// The read-out turns pixel colours back into classes, so every colour must
// come back exactly, and the image must hold it with red in the low byte.
void TestCanvas::readBackIsExact_data() {
    QTest::addColumn<Color>("color");
    QTest::newRow("arbitrary") << Color(0x123456);
    QTest::newRow("red") << Color(0x0000FF);
    QTest::newRow("missing blue") << clMissing;
    QTest::newRow("almost black") << Color(0x000001);
    QTest::newRow("almost white") << Color(0xFEFFFF);
    QTest::newRow("grey 77") << Color(77 * GreyUnit);
    QTest::newRow("black") << clBlack;
}

void TestCanvas::readBackIsExact() {
    QFETCH(Color, color);
    Canvas c(20, 20);
    c.setPenColor(color);
    c.setBrushColor(color ^ 0x010101);
    c.rectangle(2, 2, 10, 10);
    c.moveTo(12, 15);
    c.lineTo(19, 15);
    c.setPixel(0, 19, color);
    QCOMPARE(c.pixel(2, 2), color);
    QCOMPARE(c.pixel(5, 5), color ^ 0x010101);
    QCOMPARE(c.pixel(18, 15), color);
    QCOMPARE(c.pixel(0, 19), color);

    const QRgb rgb = c.image().pixel(2, 2);
    QCOMPARE(qRed(rgb), color & 0xFF);
    QCOMPARE(qGreen(rgb), (color >> 8) & 0xFF);
    QCOMPARE(qBlue(rgb), (color >> 16) & 0xFF);
    QCOMPARE(FromQRgb(ToQRgb(color)), color);
}

void TestCanvas::textOutPaintsBoxAndBlackGlyphs() {
    Canvas c(120, 40);
    const Color yellow = 0x00FFFF;
    c.setBrushColor(yellow);
    const char* text = "Ag 12.5";
    const int w = c.textWidth(text);
    const int h = c.textHeight();
    QVERIFY(w > 0 && w < 120 - 6);
    QVERIFY(h > 0 && h < 40 - 7);
    QCOMPARE(c.textWidth(""), 0);
    QVERIFY(c.textWidth("WW") > c.textWidth("W"));

    c.textOut(6, 7, text);
    int black = 0;
    const QString diff = FirstDifference(c, [&](int x, int y) {
        const bool inBox = x >= 6 && x < 6 + w && y >= 7 && y < 7 + h;
        if (!inBox) return clWhite;
        if (c.pixel(x, y) == clBlack) {
            ++black;
            return clBlack;
        }
        return yellow;
    });
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
    QVERIFY(black > 10);
    QCOMPARE(c.brushColor(), yellow);
}

// A figure is painted from the record: it must give the picture the canvas
// shows, while marks that cannot show (outside the canvas, or under a later
// mark at the same place) are not kept, so a climate file of 300,000
// records costs a few thousand calls.
void TestCanvas::recordKeepsOnlyWhatShows_data() {
    QTest::addColumn<std::function<void(Canvas&)>>("draw");
    QTest::addColumn<int>("kept");  // negative: at most that many
    QTest::newRow("300,000 records on 955 pixels") << std::function<void(Canvas&)>([](Canvas& c) {
        ClimateMarks(c, 300000, 30, 955);
    }) << 2 * 955;
    // Names of three widths in turn: at each place the last one and the
    // wider ones before it still show, never more than three.
    QTest::newRow("300,000 records, names of three widths") << std::function<void(Canvas&)>([](Canvas& c) {
        ClimateMarks(c, 300000, 30, 955, {"PreBoreal", "Boreal", "LateAtlantic"});
    }) << -4 * 955;
    QTest::newRow("records beyond both ends") << std::function<void(Canvas&)>([](Canvas& c) {
        ClimateMarks(c, 1000, -5000, 4000);
        ClimateMarks(c, 1000, 1200, 4000);
        ClimateMarks(c, 10, 100, 100);
    }) << 2 * 10;
    QTest::newRow("a narrower name keeps the wider one before it")
        << std::function<void(Canvas&)>([](Canvas& c) {
               c.textOut(100, 10, "LateAtlantic");
               c.textOut(100, 10, "Boreal");
               c.textOut(300, 10, "Boreal");
               c.textOut(300, 10, "LateAtlantic");
           })
        << 3;
    QTest::newRow("a line again in another colour") << std::function<void(Canvas&)>([](Canvas& c) {
        c.moveTo(5, 5);
        c.lineTo(90, 30);
        c.setPenColor(0x0000FF);
        c.moveTo(5, 5);
        c.lineTo(90, 30);
        c.moveTo(5, 6);
        c.lineTo(90, 31);
    }) << 2;
    QTest::newRow("boxes and points partly outside") << std::function<void(Canvas&)>([](Canvas& c) {
        c.setBrushColor(0x00FF00);
        c.rectangle(-10, -10, 5, 5);
        c.rectangle(-10, -10, 0, 5);
        c.rectangle(1195, 35, 1300, 60);
        c.setPixel(-1, 3, clBlack);
        c.setPixel(1199, 39, clBlack);
        c.setPixel(1200, 39, clBlack);
    }) << 3;
}

void TestCanvas::recordKeepsOnlyWhatShows() {
    QFETCH(std::function<void(Canvas&)>, draw);
    QFETCH(int, kept);
    Canvas c(1200, 40);
    c.startRecording();
    draw(c);
    const Canvas replayed = Replay(c);
    const QString diff = FirstDifference(replayed, [&](int x, int y) { return c.pixel(x, y); });
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
    const int ops = static_cast<int>(c.record()->ops().size());
    if (kept >= 0)
        QCOMPARE(ops, kept);
    else
        QVERIFY2(ops <= -kept, qPrintable(QString::number(ops)));
}

// Qt answers an image it cannot allocate with a null image; drawing on it
// would paint nothing and a blank picture would be saved as a good one.
void TestCanvas::imageThatCannotBeMadeIsOutOfMemory() {
    Canvas c(600'000'000, 1);
    c.setBrushColor(clBlack);
    QVERIFY_THROWS_EXCEPTION(std::bad_alloc, c.rectangle(0, 0, 10, 1));
}

QTEST_MAIN(TestCanvas)
#include "tst_canvas.moc"
