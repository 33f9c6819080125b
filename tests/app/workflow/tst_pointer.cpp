// The pointer read-out: year, depth and value under the pointer.

#include "app/workflow/Pointer.h"
#include "tests/render/RenderTestUtil.h"
#include "tests/support/WorkflowSupport.h"

#include <QtTest>

using namespace pelorin;
using namespace pelorin::test;

namespace {

// Holds a state and view with a known scale: 15000 years across, and 40 columns of 50 mm, 2000 mm,
// down. The legend counts from 1 and its three classes differ in colour, so a pixel's colour alone
// tells which range the read-out should name.
struct Fixture {
    std::unique_ptr<ProgramState> state = NewState();
    std::unique_ptr<MainView> view = NewView();

    Fixture(int itemIndex, int maxRows = 15000, int maxCols = 40, double colSize = 50) {
        view->itemIndex = itemIndex;
        state->MaxNoRows = maxRows;
        state->MaxNoCols = maxCols;
        view->imgBIG.colSize = view->Image1.colSize = view->Image2.colSize = colSize;
        state->NoLegend = 3;
        state->Legend[1] = {0, 0.5, 0x0000FF, {}};
        state->Legend[2] = {0.5, 1, 0x00FF00, {}};
        state->Legend[3] = {1, 2.25, 0xFF00FF, {}};
    }
    // PointerReadout gives no value when the caption is to be left alone and an empty string when
    // it is to be cleared. The marker text keeps the two apart in the checks.
    QString at(ReadoutPicture p, int x, int y) const {
        const auto r = PointerReadout(*state, *view, p, x, y);
        return r ? QString::fromStdString(*r) : QStringLiteral("<unchanged>");
    }
};

}  // namespace

class TestReadout : public QObject {
    Q_OBJECT

private slots:
    void positions_data();
    void positions();
    void classFromColour();
    void greyValue_data();
    void greyValue();
    void onlyTheShownViewReads();
    void animationPicturesReadTheSingleView();
};

void TestReadout::positions_data() {
    QTest::addColumn<int>("picture");
    QTest::addColumn<int>("maxCols");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<QString>("caption");
    const int big = int(ReadoutPicture::Big), img1 = int(ReadoutPicture::Image1);
    // Time window 0..15000 on 955 pixels; unpainted pixels read as class 1.
    QTest::newRow("left frame edge: the oldest year") << big << 40 << 30 << 100 << "YearBP=15000; Depth=";
    // The frame runs from x = 30 to x = 985, so this is 15000 - 15000 * (985 - 30) / 955 = 0.
    QTest::newRow("right frame edge: the youngest year") << big << 40 << 985 << 100 << "YearBP=0; Depth=";
    // 29 gives 15000 + 15.7, which rounds above the window.
    QTest::newRow("left of the frame: empty") << big << 40 << 29 << 100 << "";
    QTest::newRow("right of the frame: empty") << big << 40 << 986 << 100 << "";
    QTest::newRow("top line: depth 0") << big << 40 << 500 << 20 << "Depth=0;";
    // (530 - 20) * 2000 / 510 = 2000: the last line still belongs to the window.
    QTest::newRow("bottom line: the whole window, shown") << big << 40 << 500 << 530 << "Depth=2000;";
    // 40 columns of 50 mm on 510 pixels: one pixel is 3.9 mm.
    QTest::newRow("below the bottom line: empty") << big << 40 << 500 << 531 << "";
    // One pixel above y = 20 would be a depth of -3.9 mm.
    QTest::newRow("above the top line: empty") << big << 40 << 500 << 19 << "";
    // 40 columns on Image1: VDist 6.5, (150 - 20) * 2000 / 260 = 1000.
    QTest::newRow("Image1 depth 1000") << img1 << 40 << 500 << 150 << "Depth=1000;";
    // Year: 15000 - 15000 * 470 / 955 = 7617.8 -> 7618; depth half to even:
    // (24 - 20) * 2000 / 260 = 30.77 -> 31.
    QTest::newRow("inside Image1") << img1 << 40 << 500 << 24 << "YearBP=7618; Depth=31; Value=0.00000-0.50000";
}

void TestReadout::positions() {
    QFETCH(int, picture);
    QFETCH(int, maxCols);
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(QString, caption);
    // Only the pictures of the chosen view answer, so Big needs itemIndex 0 and Image1 needs 1.
    Fixture f(picture == int(ReadoutPicture::Big) ? 0 : 1, 15000, maxCols);
    const QString got = f.at(ReadoutPicture(picture), x, y);
    // Every string contains the empty one, so a row that expects a cleared caption needs an exact
    // comparison.
    if (caption.isEmpty()) QCOMPARE(got, QString());
    else QVERIFY2(got.contains(caption), qPrintable(got));
}

void TestReadout::classFromColour() {
    Fixture f(1);
    Canvas& c = f.view->Image1.canvas;
    // The read-out takes the class from the pixel's colour, so painting single pixels is enough;
    // no graph needs drawing.
    c.setPixel(100, 100, 0x00FF00);
    c.setPixel(101, 100, 0xFF00FF);
    c.setPixel(102, 100, clMissing);
    QVERIFY(f.at(ReadoutPicture::Image1, 100, 100).endsWith("Value=0.50000-1.00000"));
    QVERIFY(f.at(ReadoutPicture::Image1, 101, 100).endsWith("Value=1.00000-2.25000"));
    // A colour no class has (missing blue) reads as class 1.
    QVERIFY(f.at(ReadoutPicture::Image1, 102, 100).endsWith("Value=0.00000-0.50000"));
    // Two classes of one colour: the higher-numbered one is named.
    f.state->Legend[1].Kleur = 0x00FF00;
    // Class 2 was green already, so now all three share the colour and class 3, 1 to 2.25, is the
    // one named.
    f.state->Legend[3].Kleur = 0x00FF00;
    QVERIFY(f.at(ReadoutPicture::Image1, 100, 100).endsWith("Value=1.00000-2.25000"));
}

void TestReadout::greyValue_data() {
    QTest::addColumn<int>("picture");
    QTest::addColumn<int>("colour");
    QTest::addColumn<QString>("value");
    const int img1 = int(ReadoutPicture::Image1), img2 = int(ReadoutPicture::Image2);
    // Image1 reads with 0..10, Image2 with 100..200.
    QTest::newRow("level 128 within 0..10") << img1 << 0x808080 << "4.98039";
    // Grey falls as the value rises: minimum + range * (255 - level) / 255. Level 128 gives 10 *
    // 127 / 255 = 4.98039, white (255) gives 0 and black (0) gives 10.
    QTest::newRow("white is the minimum") << img1 << int(clWhite) << "0.00000";
    QTest::newRow("black is the maximum") << img1 << int(clBlack) << "10.00000";
    QTest::newRow("Image2 uses the second range") << img2 << int(clBlack) << "200.00000";
    // 0.03906 is 10 / 256 to five decimals, one 256th of the range.
    QTest::newRow("missing blue: just above the minimum") << img1 << int(clMissing) << "0.03906";
}

void TestReadout::greyValue() {
    QFETCH(int, picture);
    QFETCH(int, colour);
    QFETCH(QString, value);
    Fixture f(1);
    // ContLeg switches the read-out from a class's range to one value worked out from the grey
    // level, so the fixture's legend plays no part here.
    f.state->ContLeg = true;
    f.state->MinValue = 0;
    f.state->MaxValue = 10;
    f.state->MinValue2 = 100;
    f.state->MaxValue2 = 200;
    Picture& p = picture == int(ReadoutPicture::Image1) ? f.view->Image1 : f.view->Image2;
    p.canvas.setPixel(300, 100, Color(colour));
    const QString got = f.at(ReadoutPicture(picture), 300, 100);
    // The leading text matters: 10.00000 also ends with 0.00000.
    QVERIFY2(got.endsWith("; Value=" + value), qPrintable(got));
}

void TestReadout::onlyTheShownViewReads() {
    // (500, 100) lies inside the frame of every picture, so a missing answer can only mean that
    // the picture is not shown.
    Fixture one(0), two(1);
    QCOMPARE(one.at(ReadoutPicture::Image1, 500, 100), QStringLiteral("<unchanged>"));
    QCOMPARE(one.at(ReadoutPicture::Image2, 500, 100), QStringLiteral("<unchanged>"));
    QVERIFY(one.at(ReadoutPicture::Big, 500, 100).startsWith("YearBP="));
    QCOMPARE(two.at(ReadoutPicture::Big, 500, 100), QStringLiteral("<unchanged>"));
    QVERIFY(two.at(ReadoutPicture::Image2, 500, 100).startsWith("YearBP="));
}

void TestReadout::animationPicturesReadTheSingleView() {
    Fixture f(0);
    // Where x = 100 on the two animation pictures falls: 100 + 28 = 128 and 100 + 238 = 338. The
    // colours differ, so swapped offsets would name the wrong class.
    f.view->imgBIG.canvas.setPixel(128, 200, 0xFF00FF);
    f.view->imgBIG.canvas.setPixel(338, 200, 0x00FF00);
    // imgANIM lies 28 pixels, imgANIM1 238 pixels right of imgBIG's left edge.
    const auto overAnim = PointerReadoutAt(*f.state, *f.view, PointerSource::imgANIM, 100, 200);
    const auto overAnim1 = PointerReadoutAt(*f.state, *f.view, PointerSource::imgANIM1, 100, 200);
    QCOMPARE(overAnim, PointerReadout(*f.state, *f.view, ReadoutPicture::Big, 128, 200));
    QVERIFY(overAnim->ends_with("Value=1.00000-2.25000"));
    QCOMPARE(overAnim1, PointerReadout(*f.state, *f.view, ReadoutPicture::Big, 338, 200));
    QVERIFY(overAnim1->ends_with("Value=0.50000-1.00000"));
    // With two graphs shown the animation pictures leave the caption alone.
    f.view->itemIndex = 1;
    QVERIFY(!PointerReadoutAt(*f.state, *f.view, PointerSource::imgANIM, 100, 200));
}

QTEST_MAIN(TestReadout)
#include "tst_pointer.moc"
