// pelorin-render's pictures checked against values worked out by hand from
// the drawing rules, for tiny hand-made data sets (tests/fixtures/cli/hand).
//
// tiny.asg: 3 columns of 100 mm, 5 rows (years 5..1 BP), values 0..10:
//     row 1:   0   2.5   5
//     row 2: 7.5    10   -999
//     row 3:   5     5   5
//     row 4: 2.5     0   10
//     row 5:  10   7.5   0
// On imgBIG (1000 x 550) a row is 955 / 5 = 191 pixels wide, starting at
// x = 30 + 191 (row - 1); a column is 510 / 3 = 170 pixels high, starting at
// y = 20 + 170 (col - 1). On Image1/Image2 (1000 x 300) the column edges are
// the running sums 20, 106.67, 193.33, 280, rounded: 20, 107, 193, 280.
// Grey scale over 0..10: level Round((1 - v / 10) * 255): 0 -> 255, 2.5 -> 191,
// 5 -> 127.5 -> 128, 7.5 -> 63.75 -> 64, 10 -> 0.
//
// narrow.asg: 2 columns of 100 mm, 4 rows, values 0..8:
//     row 1: 0 8 / row 2: 4 2 / row 3: 8 -999 / row 4: 6 0
// Grey scale over 0..8: 0 -> 255, 2 -> 191, 4 -> 128, 6 -> 64, 8 -> 0.
//
// tiny.leg: class 1 0..3 white, class 2 3..6 green (65280), class 3 6..10
// red (255).

#include "tests/cli/RenderProcess.h"

#include <QtTest>

namespace {

const QString kHand = QStringLiteral(PELORIN_FIXTURES "/cli/hand");

struct PixelCheck {
    QString picture;  // file name suffix: "" (imgBIG), "1", "2", "legend", "climateperiods"
    int x = 0;
    int y = 0;
    QRgb rgb = 0;
};
using PixelChecks = QList<PixelCheck>;

constexpr QRgb W = 0xFFFFFF, B = 0x000000, Blue = 0x0000FF, Green = 0x00FF00, Red = 0xFF0000;
constexpr QRgb Grey(int level) { return static_cast<QRgb>(level * 0x010101); }

}  // namespace

Q_DECLARE_METATYPE(PixelChecks)

class TestRenderPixels : public QObject {
    Q_OBJECT

private slots:
    void picturesFollowTheDrawingRules_data();
    void picturesFollowTheDrawingRules();
    void legendBoxesStandInTheirRows();
};

void TestRenderPixels::picturesFollowTheDrawingRules_data() {
    QTest::addColumn<QStringList>("args");  // %H: the copied hand-made fixtures
    QTest::addColumn<PixelChecks>("pixels");
    QTest::addColumn<QStringList>("captions");

    const QString tiny = "%H/tiny.asg", narrow = "%H/narrow.asg";
    // Cell centres on imgBIG: rows at x 125 + 191 (row - 1), columns at y 105, 275, 445.
    const int cx[] = {0, 125, 316, 507, 698, 889};
    const int cy[] = {0, 105, 275, 445};

    PixelChecks grey = {
        // every cell, by the grey rule; the missing value is blue
        {"", cx[1], cy[1], W},        {"", cx[1], cy[2], Grey(191)}, {"", cx[1], cy[3], Grey(128)},
        {"", cx[2], cy[1], Grey(64)}, {"", cx[2], cy[2], B},         {"", cx[2], cy[3], Blue},
        {"", cx[3], cy[1], Grey(128)}, {"", cx[3], cy[2], Grey(128)}, {"", cx[3], cy[3], Grey(128)},
        {"", cx[4], cy[1], Grey(191)}, {"", cx[4], cy[2], W},         {"", cx[4], cy[3], B},
        {"", cx[5], cy[1], B},        {"", cx[5], cy[2], Grey(64)},  {"", cx[5], cy[3], W},
        // cell edges: row 1 ends before x 221, column 1 before y 190
        {"", 220, 445, Grey(128)}, {"", 221, 445, Blue}, {"", 316, 189, Grey(64)}, {"", 316, 190, B},
        // frame on the plot's edges, cells right inside it, white margins
        {"", 30, 300, B}, {"", 985, 300, B}, {"", 500, 20, B}, {"", 500, 530, B},
        {"", 31, 300, Grey(191)}, {"", 984, 300, Grey(64)}, {"", 500, 21, Grey(128)}, {"", 500, 529, Grey(128)},
        {"", 29, 300, W}, {"", 990, 300, W}, {"", 500, 531, W},
        // grey bar: step i spans x Round(i * 690 / 255) + 30, 3 pixels; step
        // 100 (level 155) is x 301..303 and step 101 (level 154) overpaints 303
        {"legend", 299, 27, Grey(156)}, {"legend", 302, 27, Grey(155)}, {"legend", 303, 27, Grey(154)},
        {"legend", 31, 27, W}, {"legend", 721, 27, B},
        // its outline and end ticks, which stop short of y 40
        {"legend", 302, 20, B}, {"legend", 302, 35, B}, {"legend", 302, 36, W},
        {"legend", 30, 39, B}, {"legend", 30, 40, W}, {"legend", 720, 39, B}, {"legend", 720, 40, W},
        {"legend", 302, 87, W},  // no second bar for one graph
        // climate strip: the age line at y 0 from x 30 to 984; a mark at
        // Round((5 - year) * 191 + 30) where the period changes: year 3 at
        // 412, none for year 2 (same period), year 1 at 794
        {"climateperiods", 30, 0, B}, {"climateperiods", 984, 0, B}, {"climateperiods", 985, 0, W},
        {"climateperiods", 29, 0, W}, {"climateperiods", 412, 1, B}, {"climateperiods", 412, 9, B},
        {"climateperiods", 411, 5, W}, {"climateperiods", 413, 5, W}, {"climateperiods", 603, 5, W},
        {"climateperiods", 794, 5, B},
    };
    QTest::newRow("grey scale")
        << QStringList{"--probe", "big:125,105", "--probe", "big:316,275", "--probe", "big:316,445", "--probe",
                       "big:500,100", "--probe", "big:30,20", "--probe", "big:985,530", "--probe", "big:500,545",
                       "--probe", "1:316,150", tiny}
        << grey
        << QStringList{"YearBP=5; Depth=50; Value=0.00000",
                       "YearBP=4; Depth=150; Value=10.00000",
                       "YearBP=4; Depth=250; Value=0.03906",  // the missing blue reads just above the minimum
                       "YearBP=3; Depth=47; Value=4.98039",
                       "YearBP=5; Depth=0; Value=10.00000",  // frame corners: black reads as the maximum
                       "YearBP=0; Depth=300; Value=10.00000",
                       "",   // below the plot: depth 309 lies beyond 300
                       ""};  // Image1 belongs to the comparison

    QTest::newRow("plain layout: 50 mm per column, no missing pre-fill")
        << QStringList{"--probe", "big:316,275", "%H/tiny.kvr"}
        << PixelChecks{{"", cx[1], cy[3], Grey(128)}, {"", cx[2], cy[3], Blue}, {"", cx[5], cy[1], B},
                       {"", 990, 300, W}}
        << QStringList{"YearBP=4; Depth=75; Value=10.00000"};

    QTest::newRow("class legend")
        << QStringList{"--legend", "%H/tiny.leg", "--probe", "big:698,445", "--probe", "big:316,445", "--probe",
                       "big:507,105", tiny}
        << PixelChecks{{"", cx[1], cy[1], W},     {"", cx[1], cy[2], W},     {"", cx[1], cy[3], Green},
                       {"", cx[2], cy[1], Red},   {"", cx[2], cy[2], Red},   {"", cx[2], cy[3], Blue},
                       {"", cx[3], cy[2], Green}, {"", cx[4], cy[3], Red},   {"", cx[5], cy[3], W}}
        << QStringList{"YearBP=2; Depth=250; Value=6.00000-10.00000",
                       "YearBP=4; Depth=250; Value=0.00000-3.00000",  // blue is no class: class 1
                       "YearBP=3; Depth=50; Value=3.00000-6.00000"};

    // 5 is a quarter of 0..20: level 191.25 -> 191; 7.5 -> 159.375 -> 159; 10 -> 128.
    QTest::newRow("--range1")
        << QStringList{"--range1", "0:20", "--probe", "big:316,275", tiny}
        << PixelChecks{{"", cx[1], cy[3], Grey(191)}, {"", cx[2], cy[1], Grey(159)}, {"", cx[2], cy[2], Grey(128)}}
        << QStringList{"YearBP=4; Depth=150; Value=9.96078"};

    // 200 mm: two columns of 255 pixels; the frame's bottom stays at 530.
    QTest::newRow("--max-depth")
        << QStringList{"--max-depth", "200", "--probe", "big:316,275", tiny}
        << PixelChecks{{"", 316, 274, Grey(64)}, {"", 316, 275, B}, {"", 698, 274, Grey(191)},
                       {"", 698, 275, W}, {"", 698, 529, W}, {"", 698, 530, B}}
        << QStringList{"YearBP=4; Depth=100; Value=10.00000"};

    // Years 4..1: rows 2..5, 955 / 3 pixels each; row 2 from x 30 to 348,
    // row 3 to 667, row 4 to 985, and row 5 (year 1) from 985 into the
    // right margin. Climate marks at Round((4 - year) * 318.33 + 30).
    QTest::newRow("--years")
        << QStringList{"--years", "4:1", "--probe", "big:500,275", tiny}
        << PixelChecks{{"", 200, 105, Grey(64)},  {"", 347, 105, Grey(64)}, {"", 348, 105, Grey(128)},
                       {"", 666, 105, Grey(128)}, {"", 667, 105, Grey(191)}, {"", 985, 275, B},
                       {"", 990, 275, Grey(64)},  {"", 990, 105, B},
                       {"climateperiods", 348, 5, B}, {"climateperiods", 412, 5, W},
                       {"climateperiods", 985, 5, B}}
        << QStringList{"YearBP=3; Depth=150; Value=4.98039"};

    // narrow.asg beside tiny.asg: 3 columns in all, 5 rows. In the single
    // view narrow.asg's plot is pre-filled blue and its two columns sit at
    // the bottom (y 190..530); row 5 has no data and stays blue. In the
    // comparison view the missing column is a blue band at the top.
    const PixelChecks comparison = {
        {"", 125, 105, Blue}, {"", 125, 189, Blue}, {"", 125, 190, W}, {"", 125, 445, B},
        {"", 316, 275, Grey(128)}, {"", 316, 445, Grey(191)}, {"", 507, 445, Blue}, {"", 698, 275, Grey(64)},
        {"", 889, 275, Blue},
        {"1", 125, 63, Blue}, {"1", 125, 150, W}, {"1", 125, 236, B}, {"1", 316, 106, Blue},
        {"1", 316, 107, Grey(128)}, {"1", 316, 192, Grey(128)}, {"1", 316, 193, Grey(191)},
        {"1", 507, 236, Blue}, {"1", 889, 150, W},
        {"2", 125, 63, W}, {"2", 125, 150, Grey(191)}, {"2", 125, 236, Grey(128)}, {"2", 316, 150, B},
        {"2", 316, 236, Blue}, {"2", 889, 63, B},
        {"legend", 302, 27, Grey(155)}, {"legend", 302, 87, Grey(155)}, {"legend", 302, 80, B},
    };
    QTest::newRow("comparison")
        << QStringList{"--probe", "2:316,150", "--probe", "1:125,150", "--probe", "1:125,63", "--probe",
                       "big:125,105", narrow, tiny}
        << comparison
        << QStringList{"YearBP=4; Depth=150; Value=10.00000", "YearBP=5; Depth=150; Value=0.00000",
                       "YearBP=5; Depth=50; Value=0.03125", ""};

    QTest::newRow("--align-top")
        << QStringList{"--align-top", narrow, tiny}
        << PixelChecks{{"", 125, 105, W}, {"", 125, 189, W}, {"", 125, 190, B}, {"", 125, 359, B},
                       {"", 125, 360, Blue}, {"", 125, 445, Blue}, {"", 316, 105, Grey(128)},
                       {"1", 125, 63, Blue}}
        << QStringList();
}

void TestRenderPixels::picturesFollowTheDrawingRules() {
    QFETCH(QStringList, args);
    QFETCH(PixelChecks, pixels);
    QFETCH(QStringList, captions);

    QTemporaryDir tmp;
    const QString hand = tmp.filePath("hand");
    QVERIFY(CopyFixtureFolder(kHand, hand));
    for (QString& a : args) a.replace("%H", hand);
    const QString out = tmp.filePath("out");
    const RenderRun r = RunRenderInProcess(QStringList{"--out", out, "--prefix", "p"} + args);
    QVERIFY(r.finished);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QCOMPARE(r.lines.mid(0, captions.size()), captions);

    QMap<QString, QImage> images;
    for (const PixelCheck& c : pixels) {
        if (!images.contains(c.picture))
            images[c.picture] = QImage(out + "/p" + c.picture + ".bmp").convertToFormat(QImage::Format_RGB32);
        const QImage& image = images[c.picture];
        QVERIFY2(!image.isNull(), qPrintable("no picture p" + c.picture));
        const QRgb actual = image.pixel(c.x, c.y) & 0xFFFFFF;
        QVERIFY2(actual == c.rgb, qPrintable(QString("p%1.bmp (%2, %3) is #%4, expected #%5")
                                                  .arg(c.picture)
                                                  .arg(c.x)
                                                  .arg(c.y)
                                                  .arg(actual, 6, 16, QLatin1Char('0'))
                                                  .arg(c.rgb, 6, 16, QLatin1Char('0'))));
    }
}

// Class boxes are 20 x 15 with a black outline, one per row of 20 pixels, all
// in one column: class 2 (green) fills x0+1..x0+18 and y 41..53, class 3
// (red) the same x and y 61..73.
void TestRenderPixels::legendBoxesStandInTheirRows() {
    QTemporaryDir tmp;
    QVERIFY(CopyFixtureFolder(kHand, tmp.path()));
    const RenderRun r = RunRenderCommand(
        {"--out", tmp.path(), "--prefix", "p", "--legend", tmp.filePath("tiny.leg"), tmp.filePath("tiny.asg")});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    const QImage strip = QImage(tmp.filePath("plegend.bmp")).convertToFormat(QImage::Format_RGB32);
    QCOMPARE(strip.size(), QSize(750, 120));

    auto bounds = [&](QRgb colour) {
        QRect box;
        int count = 0;
        for (int y = 0; y < strip.height(); ++y)
            for (int x = 0; x < strip.width(); ++x)
                if ((strip.pixel(x, y) & 0xFFFFFF) == colour) {
                    box |= QRect(x, y, 1, 1);
                    ++count;
                }
        return std::pair{box, count};
    };
    const auto [green, greenCount] = bounds(Green);
    const auto [red, redCount] = bounds(Red);
    QCOMPARE(green.top(), 41);
    QCOMPARE(green.height(), 13);
    QCOMPARE(green.width(), 18);
    QCOMPARE(greenCount, 18 * 13);  // a solid box
    QCOMPARE(red, green.translated(0, 20));
    QCOMPARE(redCount, 18 * 13);
    for (const QPoint p : {green.topLeft() - QPoint(1, 1), green.bottomRight() + QPoint(1, 1),
                           red.topLeft() - QPoint(1, 1), red.bottomRight() + QPoint(1, 1)})
        QCOMPARE(strip.pixel(p) & 0xFFFFFF, B);
}

QTEST_MAIN(TestRenderPixels)
#include "tst_renderpixels.moc"
