/*
 * Runs the animation of one or two data sets on a fake platform and checks the pictures, the
 * progress bar, the view's flags and the grid cells that were loaded. Typically a test writes data
 * files into a temporary directory, lets select() name and scan them, adjusts settings in the
 * state and then calls Do_bttnShowAnimClick. RecordingPlatform samples the view at each pause, so
 * frames can be compared once the run is over, and its event callback lets a test act in the
 * middle of a run. Expected colours are mostly worked out with GreyColor from the value range held
 * in the state.
 */
#include "app/workflow/ShowAnimation.h"
#include "anim/Animation.h"

#include "render/CellColor.h"
#include "core/DataFile.h"
#include "legend/LegendFile.h"
#include "core/PelorinError.h"
#include "tests/support/WorkflowSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include "tests/support/ChangingFiles.h"

#include <QtTest>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace pelorin;
using namespace pelorin::test;

namespace {

using ValueFn = std::function<double(int col, int row)>;

// Twelve significant digits keep the test values exact on their way through the text, so that a
// cell such as 1 + 100000 * 0.25 = 25001 can be compared with the loaded grid without a tolerance.
std::string Number(double v) {
    QString s = QString::number(v, 'g', 12);
    return s.toStdString();
}

// Builds the layout that can be animated: column count with title and units, row count, thickness
// per column, then one text line per row. `value` is called with column and row counted from 1.
QByteArray HeadedText(int cols, int rows, double thickness, const ValueFn& value) {
    std::string text = std::to_string(cols) + " Test profile (model) UNITS (mg/l)\n" + std::to_string(rows) +
                       "\n" + Number(thickness) + "\n";
    for (int r = 1; r <= rows; ++r) {
        for (int c = 1; c <= cols; ++c) text += (c > 1 ? " " : "") + Number(value(c, r));
        text += "\n";
    }
    return QByteArray::fromStdString(text);
}

// The same matrix as in HeadedText but without the three header lines, which is the layout the run
// refuses to animate.
QByteArray PlainText(int cols, int rows, const ValueFn& value) {
    std::string text;
    for (int r = 1; r <= rows; ++r) {
        for (int c = 1; c <= cols; ++c) text += (c > 1 ? " " : "") + Number(value(c, r));
        text += "\n";
    }
    return QByteArray::fromStdString(text);
}

// Records what the run shows at each frame: the progress bar and one pixel of
// each animation picture, taken when the frame's pause starts.
class RecordingPlatform : public FakePlatform {
public:
    // Holds the view by reference, so it has to be created after init() has made the view for the
    // test.
    explicit RecordingPlatform(MainView& view) : view_(view) {}

    // One call is one frame, so entry i of each vector belongs to frame i. What the run paints
    // after its last pause is not recorded here; tests read that from the view afterwards.
    void sleepMs(int ms) override {
        FakePlatform::sleepMs(ms);
        positions.push_back(view_.progressPos);
        samples1.push_back(view_.imgANIM.canvas.pixel(sampleX, sampleY));
        samples2.push_back(view_.imgANIM1.canvas.pixel(sampleX, sampleY));
        if (keepPictures) {
            // A deep copy is taken because QImage shares its pixels, and the run goes on painting
            // on the same canvas after the pause.
            pictures1.push_back(view_.imgANIM.canvas.image().copy());
            pictures2.push_back(view_.imgANIM1.canvas.image().copy());
        }
    }

    // The default point lies inside the profile, which spans x 30..184 and y 20..480. With an even
    // number of columns y 250 falls on a border between two cells, so a test whose columns differ
    // in value moves sampleY to a cell centre.
    int sampleX = 100, sampleY = 250;
    std::vector<int> positions;
    std::vector<Color> samples1, samples2;
    // Off by default, since whole pictures of each frame are needed only where frames are compared
    // pixel by pixel.
    bool keepPictures = false;
    std::vector<QImage> pictures1, pictures2;

private:
    MainView& view_;
};

// Middle of the cell of depth column `col` when `maxNoCols` columns share the
// 460-pixel profile height.
int CellCentreY(int col, int maxNoCols) {
    // `col` counts from 1. Column 2 of 4 gives 20 + 1.5 * 115 = 192.5, cut to 192, which is well
    // inside its cell of 135..250.
    return static_cast<int>(20 + (col - 0.5) * 460.0 / maxNoCols);
}

}  // namespace

class TestAnimation : public QObject {
    Q_OBJECT

private:
    // One directory serves the whole test object, so files written by an earlier test or data row
    // are still there. Tests therefore write the files they need under their own names or remove
    // old ones first.
    QTemporaryDir dir_;
    std::unique_ptr<ProgramState> state_;
    std::unique_ptr<MainView> view_;

    std::string path(const char* name) const { return dir_.filePath(name).toStdString(); }

    // The state as a file selection leaves it: names set, files scanned.
    void select(const std::string& file1, const std::string& file2 = {}) {
        // The index chooses between one graph (0) and two graphs (1) and has to agree with whether
        // a second file is named.
        view_->itemIndex = file2.empty() ? 0 : 1;
        state_->DataFileName1 = file1;
        state_->DataFileName2 = file2;
        // The names must be set before this call, because the scan takes the files from the state.
        // It fills in the sizes and value ranges that the run and the expected colours use, so
        // tests that want other limits set them after select().
        ScanDataFiles(*state_, !file2.empty(), true);
        // With the continuous grey scale no legend file is needed. Tests of the class legend
        // switch this off again after select().
        state_->ContLeg = true;
        state_->DelayStep = 3;
    }

private slots:
    // QtTest calls this before each test function and again for each data row, so changes to state
    // and view do not carry over from one case to the next.
    void init() {
        QVERIFY(dir_.isValid());
        state_ = NewState();
        view_ = NewView();
    }

    void finalPicturesOfTwoDataSets() {
        // Data set 1 is longer and deeper than data set 2.
        const ValueFn a = [](int c, int r) { return c * 100.0 + r; };
        const ValueFn b = [](int c, int r) { return c * 10.0 + r * 0.5; };
        WriteAll(path("a.asg"), HeadedText(4, 30, 50, a));
        WriteAll(path("b.asg"), HeadedText(3, 20, 50, b));
        select(path("a.asg"), path("b.asg"));
        state_->YearStep = 5;
        RecordingPlatform platform(*view_);
        // Column 2 of the 4 columns shown; data set 2 has this column too, so both sample vectors
        // hold real values.
        platform.sampleY = CellCentreY(2, 4);

        Do_bttnShowAnimClick(*state_, *view_, platform);

        const ProgramState& s = *state_;
        for (int col = 1; col <= 4; ++col) {
            const int y = CellCentreY(col, 4);
            // The picture after the run shows the last row, 30, coloured with the range that the
            // scan found for data set 1.
            QCOMPARE(view_->imgANIM.canvas.pixel(100, y), GreyColor(a(col, 30), s.MinValue, s.MaxValue));
            // Data set 2 keeps its last row; below its depth it is missing.
            const Color expected2 = col <= 3 ? GreyColor(b(col, 20), s.MinValue2, s.MaxValue2) : clMissing;
            QCOMPARE(view_->imgANIM1.canvas.pixel(100, y), expected2);
        }
        // The profile spans x 30..184 of both pictures.
        QCOMPARE(view_->imgANIM.canvas.pixel(30, 250), view_->imgANIM.canvas.pixel(184, 250));
        // The profile rectangle ends before x 185, so the right line of the frame stays black,
        // while the left line at x 30 is painted over.
        QCOMPARE(view_->imgANIM.canvas.pixel(185, 250), clBlack);

        // Frames at rows 5..30; at row 25 data set 2 still shows its row 20.
        QCOMPARE(platform.samples1.size(), std::size_t{6});
        QCOMPARE(platform.samples1[4], GreyColor(a(2, 25), s.MinValue, s.MaxValue));
        QCOMPARE(platform.samples2[4], GreyColor(b(2, 20), s.MinValue2, s.MaxValue2));
        QCOMPARE(platform.samples2[1], GreyColor(b(2, 10), s.MinValue2, s.MaxValue2));
        QCOMPARE(platform.sleeps, std::vector<int>(6, 3));

        // Loading kept only the rows the frames paint, of the data sets' own
        // columns.
        QCOMPARE(s.Grid1.at(4, 30), a(4, 30));
        QCOMPARE(s.Grid1.at(4, 25), a(4, 25));
        QCOMPARE(s.Grid2.at(3, 20), b(3, 20));
        // Row 29 lies between the frames of rows 25 and 30, so it is not loaded although the file
        // holds it.
        QCOMPARE(s.Grid1.at(4, 29), Missing);
        QCOMPARE(s.Grid1.at(5, 30), Missing);
        // Row 25 is a frame, but data set 2 ends at row 20. The grid is not filled up with copies
        // of the last row; holding that row on screen is left to the painting.
        QCOMPARE(s.Grid2.at(3, 25), Missing);
        QCOMPARE(s.Grid1.at(MaxCols, MaxRows), Missing);
    }

    void progressAndFrames_data() {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("yearStep");
        QTest::addColumn<int>("minNoRows");  // -1: the whole time span
        QTest::addColumn<int>("maxNoRows");
        QTest::addColumn<QList<int>>("positions");
        QTest::addColumn<QList<int>>("shownRows");  // row on screen at each frame; 0 = none yet
        QTest::addColumn<int>("finalRow");

        // The bar shows the row's share of the span, rounded to whole percent: row 10 of 95 is
        // 10.5, shown as 11, and row 90 is 94.7, shown as 95. Row 95 is painted after the last
        // frame and gets no pause of its own.
        QTest::newRow("95 rows, step 10, stops at 95")
            << 95 << 10 << -1 << -1 << QList<int>{11, 21, 32, 42, 53, 63, 74, 84, 95}
            << QList<int>{10, 20, 30, 40, 50, 60, 70, 80, 90} << 95;
        QTest::newRow("step 1 shows every row") << 4 << 1 << -1 << -1 << QList<int>{25, 50, 75, 100}
                                                << QList<int>{1, 2, 3, 4} << 4;
        // Row 10 is past the end, so no frame comes up, yet the last row, 5, must still be painted
        // at the end.
        QTest::newRow("step larger than the rows shows no frame")
            << 5 << 10 << -1 << -1 << QList<int>{} << QList<int>{} << 5;
        // Rows 41..81 lie in the window 60..20 years BP of 100 rows.
        QTest::newRow("time window: 0 before, 100 after")
            << 100 << 10 << 20 << 60 << QList<int>{0, 0, 0, 0, 25, 50, 75, 100, 100, 100}
            << QList<int>{0, 0, 0, 0, 50, 60, 70, 80, 81, 81} << 81;
    }

    void progressAndFrames() {
        QFETCH(int, rows);
        QFETCH(int, yearStep);
        QFETCH(int, minNoRows);
        QFETCH(int, maxNoRows);
        QFETCH(QList<int>, positions);
        QFETCH(QList<int>, shownRows);
        QFETCH(int, finalRow);

        // The value depends on the row alone, so the sampled colour tells which row is on screen,
        // whatever column the point falls in.
        const ValueFn value = [](int, int r) { return double(r); };
        WriteAll(path("p.asg"), HeadedText(2, rows, 50, value));
        select(path("p.asg"));
        state_->YearStep = yearStep;
        // With -1 the limits from the scan stay as they are, which means the whole time span.
        if (minNoRows >= 0) {
            state_->MinNoRows = minNoRows;
            state_->MaxNoRows = maxNoRows;
        }
        // A leftover position shows that the run resets the bar; without any frame it must end at
        // 0 rather than stay at 77.
        view_->progressPos = 77;
        RecordingPlatform platform(*view_);

        Do_bttnShowAnimClick(*state_, *view_, platform);

        const double min = state_->MinValue, max = state_->MaxValue;
        QCOMPARE(QList<int>(platform.positions.begin(), platform.positions.end()), positions);
        QCOMPARE(platform.samples1.size(), std::size_t(shownRows.size()));
        for (int i = 0; i < shownRows.size(); ++i) {
            // Before the first row of the window is reached the profile area is still blank, hence
            // white.
            const Color expected = shownRows[i] == 0 ? clWhite : GreyColor(shownRows[i], min, max);
            QCOMPARE(platform.samples1[i], expected);
        }
        QCOMPARE(view_->imgANIM.canvas.pixel(100, 250), GreyColor(finalRow, min, max));
        QCOMPARE(view_->progressPos, positions.isEmpty() ? 0 : positions.last());
        QVERIFY(!view_->animating);
    }

    // The run paints only what a shown frame can display. Each frame, and the
    // pictures at the end, must equal what painting every row in turn gives.
    void framesEqualEveryRowPainted_data() {
        QTest::addColumn<int>("rows1");
        QTest::addColumn<int>("cols1");
        QTest::addColumn<int>("rows2");  // 0: one graph
        QTest::addColumn<int>("cols2");
        QTest::addColumn<int>("yearStep");
        QTest::addColumn<int>("minNoRows");  // -1: the whole time span
        QTest::addColumn<int>("maxNoRows");

        QTest::newRow("whole span, uneven cells") << 50 << 7 << 0 << 0 << 7 << -1 << -1;
        // The window covers rows 61 - 40 = 21 to 61 - 15 = 46, so the frames of rows 10 and 20 are
        // blank and those of rows 50 and 60 keep row 46.
        QTest::newRow("time window, frames before and after it") << 60 << 5 << 0 << 0 << 10 << 15 << 40;
        // The window opens at row 46 - 31 = 15, between the frames of rows 12 and 16, and reaches
        // past the last row, 45.
        QTest::newRow("window ends between frames") << 45 << 3 << 0 << 0 << 4 << 0 << 31;
        QTest::newRow("step larger than the rows") << 8 << 4 << 0 << 0 << 20 << -1 << -1;
        QTest::newRow("step of one row") << 12 << 3 << 12 << 3 << 1 << 2 << 9;
        QTest::newRow("second set shorter and shallower") << 40 << 5 << 25 << 3 << 6 << 3 << 35;
        // The window covers rows 51 - 28 = 23 to 51 - 5 = 46, all of them past the 20 rows of data
        // set 1, which therefore shows its row 20 throughout.
        QTest::newRow("second set longer, window in its rows only") << 20 << 4 << 50 << 6 << 8 << 5 << 28;
    }

    void framesEqualEveryRowPainted() {
        QFETCH(int, rows1);
        QFETCH(int, cols1);
        QFETCH(int, rows2);
        QFETCH(int, cols2);
        QFETCH(int, yearStep);
        QFETCH(int, minNoRows);
        QFETCH(int, maxNoRows);

        // Every row differs from the one before it in every column.
        const ValueFn a = [](int c, int r) { return double((c * 37 + r * 11) % 50); };
        const ValueFn b = [](int c, int r) { return double((c * 23 + r * 7) % 40) + 0.5; };
        WriteAll(path("r1.asg"), HeadedText(cols1, rows1, 50, a));
        if (rows2 > 0) WriteAll(path("r2.asg"), HeadedText(cols2, rows2, 50, b));
        select(path("r1.asg"), rows2 > 0 ? path("r2.asg") : std::string());
        const bool two = rows2 > 0;
        const ProgramState& s = *state_;

        // The pictures without any profile: a run whose time window holds no row.
        state_->YearStep = 1000;
        // With T rows in total the window is the single row T + 1 - (T + 5) = -4, which does not
        // exist. Only the background is drawn, and the step of 1000 keeps this run from showing
        // frames.
        state_->MinNoRows = state_->MaxNoRows = s.TotalRows + 5;
        RecordingPlatform background(*view_);
        Do_bttnShowAnimClick(*state_, *view_, background);
        // Copies are needed because the next run paints on the view's own canvases.
        const Canvas empty1 = view_->imgANIM.canvas;
        const Canvas empty2 = view_->imgANIM1.canvas;

        state_->YearStep = yearStep;
        // Both limits have to be set again here, since the background run left them outside the
        // data.
        state_->MinNoRows = minNoRows >= 0 ? minNoRows : 0;
        state_->MaxNoRows = minNoRows >= 0 ? maxNoRows : s.TotalRows;
        RecordingPlatform platform(*view_);
        platform.keepPictures = true;
        Do_bttnShowAnimClick(*state_, *view_, platform);

        // Row after row as the profile is defined, up to `last`.
        const double vDist = 460.0 / (s.MaxNoCols - s.MinNoCols);
        const auto round = [](double v) { return static_cast<int>(RoundHalfEven(v)); };
        // The reference painting: it takes the canvases by value so that each call starts from the
        // empty pictures, and returns both images as they look once row `last` is done.
        const auto paintRows = [&](int last, Canvas c1, Canvas c2) {
            for (int row = 1; row <= last; ++row) {
                // Row r stands for TotalRows + 1 - r years, so the largest year of the window,
                // MaxNoRows, gives its first row and MinNoRows its last.
                if (row < s.TotalRows + 1 - s.MaxNoRows || row > s.TotalRows + 1 - s.MinNoRows) continue;
                double y2 = 20;
                for (int col = 1; col <= std::max(cols1, cols2); ++col) {
                    if (col < s.MinNoCols || col > s.MaxNoCols) continue;
                    // y2 is carried on unrounded and only the rectangle's corners are rounded, so
                    // rounding errors do not add up. Seven columns give a height of 65.71 and
                    // edges at 20, 86, 151 and 217, hence cells of uneven height.
                    const double y1 = col == s.MinNoCols + 1 ? 20.0 : y2;
                    y2 = y1 + vDist;
                    // A data set that has run out of rows holds its last one, while columns it
                    // does not have are missing and get the colour for missing values.
                    const double s1 = col <= cols1 ? a(col, std::min(row, rows1)) : Missing;
                    const double s2 = two && col <= cols2 ? b(col, std::min(row, rows2)) : Missing;
                    const Color k1 = s1 == Missing ? clMissing : GreyColor(s1, s.MinValue, s.MaxValue);
                    const Color k2 = s2 == Missing ? clMissing : GreyColor(s2, s.MinValue2, s.MaxValue2);
                    // Pen and brush get the same colour, so a cell shows no outline of its own.
                    c1.setPenColor(k1);
                    c1.setBrushColor(k1);
                    c1.rectangle(30, round(y1), 185, round(y2));
                    c2.setPenColor(k2);
                    c2.setBrushColor(k2);
                    c2.rectangle(30, round(y1), 185, round(y2));
                }
            }
            return std::pair{c1.image(), c2.image()};
        };

        const int rows = std::max(rows1, rows2);
        // Whole-number division gives the number of frames: 50 rows at a step of 7 give 7, the
        // last one at row 49.
        QCOMPARE(platform.pictures1.size(), std::size_t(rows / yearStep));
        for (std::size_t i = 0; i < platform.pictures1.size(); ++i) {
            const int row = int(i + 1) * yearStep;
            const auto [expected1, expected2] = paintRows(row, empty1, empty2);
            QVERIFY2(platform.pictures1[i] == expected1, qPrintable(QString("imgANIM at row %1").arg(row)));
            if (two)
                QVERIFY2(platform.pictures2[i] == expected2, qPrintable(QString("imgANIM1 at row %1").arg(row)));
        }
        // The end picture also covers the rows after the last frame, for instance row 50 after the
        // frame of row 49.
        const auto [final1, final2] = paintRows(rows, empty1, empty2);
        QVERIFY(view_->imgANIM.canvas.image() == final1);
        if (two) QVERIFY(view_->imgANIM1.canvas.image() == final2);
    }

    void viewDuringAndAfterRun_data() {
        QTest::addColumn<bool>("twoGraphs");
        QTest::newRow("one graph") << false;
        QTest::newRow("two graphs") << true;
    }

    void viewDuringAndAfterRun() {
        QFETCH(bool, twoGraphs);
        const ValueFn value = [](int c, int r) { return c + r * 2.0; };
        WriteAll(path("v1.asg"), HeadedText(3, 40, 50, value));
        WriteAll(path("v2.asg"), HeadedText(3, 40, 50, value));
        select(path("v1.asg"), twoGraphs ? path("v2.asg") : std::string());
        state_->MinNoRows = 5;
        state_->MaxNoRows = 35;
        // Switched on beforehand so that the run with one graph has to hide the second picture
        // itself.
        view_->imgANIM1.visible = true;
        RecordingPlatform platform(*view_);
        bool animatingDuringRun = false;
        // The flag is read from inside the run; if events were not processed at all it would stay
        // false and the check below would fail.
        platform.onProcessEvents = [&] { animatingDuringRun = view_->animating; };

        Do_bttnShowAnimClick(*state_, *view_, platform);

        QVERIFY(animatingDuringRun);
        QVERIFY(!view_->animating);
        // Label3 shows the oldest year of the window and Label4 the youngest.
        QCOMPARE(view_->Label3, std::string("35"));
        QCOMPARE(view_->Label4, std::string("5"));
        QVERIFY(view_->Label3Visible && view_->Label4Visible && view_->ProgressBar1Visible);
        QVERIFY(!view_->imgBIG.visible && !view_->Image1.visible && !view_->Image2.visible);
        QVERIFY(!view_->Image4.visible);
        QVERIFY(view_->imgANIM.visible);
        QCOMPARE(view_->imgANIM1.visible, twoGraphs);
        // The legend strip holds the grey-scale legend.
        QCOMPARE(view_->Image3.canvas.pixel(31, 27), clWhite);
        QVERIFY(view_->Image3.canvas.pixel(700, 27) != clWhite);
    }

    // A single selected file without a header is enough to rule out the animation, whether it
    // comes first or second.
    void plainLayoutNotAnimated_data() {
        QTest::addColumn<bool>("firstHeaded");
        QTest::addColumn<bool>("twoGraphs");
        QTest::addColumn<bool>("secondHeaded");
        QTest::newRow("one plain file") << false << false << false;
        QTest::newRow("headed, then plain") << true << true << false;
        QTest::newRow("plain, then headed") << false << true << true;
    }

    void plainLayoutNotAnimated() {
        QFETCH(bool, firstHeaded);
        QFETCH(bool, twoGraphs);
        QFETCH(bool, secondHeaded);
        const ValueFn value = [](int c, int r) { return c * 1.5 + r; };
        WriteAll(path("f1.asg"), firstHeaded ? HeadedText(3, 30, 50, value) : PlainText(3, 30, value));
        WriteAll(path("f2.asg"), secondHeaded ? HeadedText(3, 30, 50, value) : PlainText(3, 30, value));
        select(path("f1.asg"), twoGraphs ? path("f2.asg") : std::string());
        view_->progressPos = 60;
        RecordingPlatform platform(*view_);

        Do_bttnShowAnimClick(*state_, *view_, platform);

        QVERIFY(platform.sleeps.empty());
        QCOMPARE(view_->progressPos, 0);
        QVERIFY(view_->ProgressBar1Visible);
        // The profile area stays blank. The left frame line at x 30 is black here because no
        // profile has been painted over it.
        QCOMPARE(view_->imgANIM.canvas.pixel(100, 250), clWhite);
        QCOMPARE(view_->imgANIM.canvas.pixel(185, 250), clBlack);  // the frame is drawn
        QCOMPARE(view_->imgANIM.canvas.pixel(30, 250), clBlack);
        QVERIFY(!view_->animating);
    }

    // A data file that is gone, has a faulty header or does not fit the grids
    // ends the run once the legend is shown, before anything is loaded.
    void faultyDataFileEndsRunAfterLegend_data() {
        QTest::addColumn<QString>("header1");  // empty: no such file
        QTest::addColumn<QString>("header2");  // empty: one graph
        QTest::addColumn<QString>("failingFile");
        QTest::addColumn<QString>("messagePart");

        // These texts are headers without a matrix, so the expected errors have to come from
        // reading the header. 201 columns and 100001 rows are each one past the limit that
        // dataSetsAtTheLimits still accepts.
        const QString fits = "4 x (m) UNITS (m)\n5\n50\n";
        QTest::newRow("201 columns") << "201 x (m) UNITS (m)\n5\n50\n" << "" << "1.asg"
                                     << "at most 200 columns and 100000 rows";
        QTest::newRow("100001 rows") << "4 x (m) UNITS (m)\n100001\n50\n" << "" << "1.asg"
                                     << "at most 200 columns and 100000 rows";
        QTest::newRow("second file too wide") << fits << "999999 x (m) UNITS (m)\n5\n50\n" << "2.asg"
                                              << "at most 200 columns and 100000 rows";
        QTest::newRow("row count not a number") << "4 x (m) UNITS (m)\nfive\n50\n" << "" << "1.asg"
                                                << kInvalidInput;
        QTest::newRow("data file gone") << "" << "" << "1.asg" << kFileNotFound;
    }

    void faultyDataFileEndsRunAfterLegend() {
        QFETCH(QString, header1);
        QFETCH(QString, header2);
        QFETCH(QString, failingFile);
        QFETCH(QString, messagePart);
        // The directory is shared by the data rows, so a file left by the row before would
        // otherwise hide the case of the missing file.
        QFile::remove(dir_.filePath("1.asg"));
        if (!header1.isEmpty()) WriteAll(path("1.asg"), header1.toUtf8());
        WriteAll(path("2.asg"), header2.toUtf8());
        // The state is filled in by hand instead of through select(), with the 4 columns and 5
        // rows of the `fits` header, so the fault is met by the run itself and not by a scan.
        state_->DataFileName1 = path("1.asg");
        state_->DataFileName2 = header2.isEmpty() ? std::string() : path("2.asg");
        view_->itemIndex = header2.isEmpty() ? 0 : 1;
        state_->ContLeg = true;
        state_->MinValue = 0;
        state_->MaxValue = 10;
        state_->MaxNoCols = 4;
        state_->TotalRows = state_->MaxNoRows = 5;
        RecordingPlatform platform(*view_);

        try {
            Do_bttnShowAnimClick(*state_, *view_, platform);
            QFAIL("a faulty data file was animated");
        } catch (const PelorinError& e) {
            // The error must name the file at fault, which matters when the first file is good and
            // the second is not.
            QCOMPARE(QString::fromStdString(e.file()), dir_.filePath(failingFile));
            QVERIFY2(QString::fromStdString(e.message()).contains(messagePart), e.what());
        }
        // What the run did before the fault stays: the graphs hidden, the
        // animation pictures, labels, bar and legend strip shown.
        QVERIFY(!view_->imgBIG.visible && !view_->Image1.visible && !view_->Image2.visible);
        QVERIFY(view_->imgANIM.visible && view_->ProgressBar1Visible);
        QCOMPARE(view_->Label3, std::string("5"));
        QVERIFY(view_->Image3.canvas.pixel(700, 27) != clWhite);
        QVERIFY(platform.sleeps.empty());
        // The grid still has no first cell, so loading had not begun.
        QCOMPARE(state_->Grid1.at(1, 1), Missing);
        QVERIFY(!view_->animating);
    }

    void dataSetsAtTheLimits_data() {
        QTest::addColumn<int>("cols");
        QTest::addColumn<int>("rows");
        QTest::newRow("200 columns") << 200 << 3;
        QTest::newRow("100000 rows") << 1 << 100000;
    }

    void dataSetsAtTheLimits() {
        QFETCH(int, cols);
        QFETCH(int, rows);
        const ValueFn value = [](int c, int r) { return c + r * 0.25; };
        WriteAll(path("big.asg"), HeadedText(cols, rows, 2.3, value));
        select(path("big.asg"));
        RecordingPlatform platform(*view_);

        Do_bttnShowAnimClick(*state_, *view_, platform);

        // With 200 columns a cell is only 2.3 pixels high. The centre of the last one is 20 +
        // 199.5 * 2.3 = 478.85, cut to 478, which is still inside the cell that starts at 477.7,
        // rounded to 478.
        const int y = CellCentreY(cols, cols);
        QCOMPARE(view_->imgANIM.canvas.pixel(100, y),
                 GreyColor(value(cols, rows), state_->MinValue, state_->MaxValue));
        QCOMPARE(state_->Grid1.at(cols, rows), value(cols, rows));
    }

    void noDataFileRefused_data() {
        QTest::addColumn<int>("itemIndex");
        QTest::addColumn<bool>("firstSelected");
        QTest::addColumn<QString>("message");
        QTest::newRow("no file selected") << 0 << false << "No data file is selected";
        QTest::newRow("second file missing for two graphs") << 1 << true << "No second data file is selected";
    }

    void noDataFileRefused() {
        QFETCH(int, itemIndex);
        QFETCH(bool, firstSelected);
        QFETCH(QString, message);
        WriteAll(path("only.asg"), HeadedText(2, 5, 50, [](int, int r) { return double(r); }));
        view_->itemIndex = itemIndex;
        state_->DataFileName1 = firstSelected ? path("only.asg") : std::string();
        state_->ContLeg = true;
        RecordingPlatform platform(*view_);

        // The refusal comes before the view is touched: the big picture is still visible and
        // nothing was repainted, unlike with a faulty file, where the legend is already shown.
        QVERIFY(ExpectError([&] { Do_bttnShowAnimClick(*state_, *view_, platform); }, message.toStdString(), 0));
        QVERIFY(view_->imgBIG.visible);
        QCOMPARE(platform.repaints, 0);
        QVERIFY(!view_->animating);
    }

    void closeRequestEndsRun() {
        WriteAll(path("c.asg"), HeadedText(2, 100, 50, [](int, int r) { return double(r); }));
        select(path("c.asg"));
        // A request left over from an earlier run does not stop this one.
        view_->stopRequested = true;
        RecordingPlatform platform(*view_);
        platform.onProcessEvents = [&] {
            // The request is made in the third round of events. Events are handled before the
            // pause of a frame, so the run ends with three rounds but only two pauses, and the
            // request is still set for whoever asked for it.
            if (platform.eventRounds == 3) view_->stopRequested = true;
        };

        Do_bttnShowAnimClick(*state_, *view_, platform);

        QCOMPARE(platform.eventRounds, 3);
        QCOMPARE(platform.sleeps.size(), std::size_t{2});
        QVERIFY(view_->stopRequested);
        QVERIFY(!view_->animating);
    }

    void stateChangedDuringRunIsIgnored() {
        const ValueFn value = [](int c, int r) { return c * 50.0 + r; };
        WriteAll(path("s.asg"), HeadedText(4, 50, 50, value));
        WriteAll(path("tiny.asg"), HeadedText(1, 2, 50, [](int, int) { return 7.0; }));
        select(path("s.asg"));
        // Saved before the run, because the scan inside the callback replaces the range in the
        // state.
        const double min = state_->MinValue, max = state_->MaxValue;
        RecordingPlatform platform(*view_);
        platform.onProcessEvents = [&] {
            if (platform.eventRounds != 2) return;
            // Another action in the middle of the run: a new file selection
            // with other sizes and settings.
            state_->DataFileName1 = path("tiny.asg");
            ScanDataFiles(*state_, false, true);
            state_->MaxNoCols = 200;
            state_->TotalRows = state_->MaxNoRows = MaxRows;
            state_->YearStep = 1;
            state_->ContLeg = false;
        };

        Do_bttnShowAnimClick(*state_, *view_, platform);

        // 50 rows at the step of 10 that the state starts with give 5 pauses; the step of 1 set
        // during the run would give many more.
        QCOMPARE(platform.sleeps.size(), std::size_t{5});
        for (int col = 1; col <= 4; ++col)
            QCOMPARE(view_->imgANIM.canvas.pixel(100, CellCentreY(col, 4)), GreyColor(value(col, 50), min, max));
    }

    void runStartedInsideRun() {
        const ValueFn value = [](int c, int r) { return c * 50.0 + r; };
        WriteAll(path("outer.asg"), HeadedText(3, 40, 50, value));
        WriteAll(path("inner.asg"), HeadedText(1, 4, 50, [](int, int r) { return r * 1.0; }));
        select(path("outer.asg"));
        const double min = state_->MinValue, max = state_->MaxValue;
        RecordingPlatform platform(*view_);
        bool animatingAfterInner = false;
        platform.onProcessEvents = [&] {
            // Only the first round starts an inner run. The inner run has its own platform without
            // a callback, so it does not start another one.
            if (platform.eventRounds != 1) return;
            // A batch run at a window activation starts another animation
            // on a smaller data set, which reloads the grids.
            ProgramState inner;
            inner.DataFileName1 = path("inner.asg");
            ScanDataFiles(inner, false, true);
            inner.ContLeg = true;
            // The inner settings are not swapped back, so the outer run continues while the state
            // describes the smaller data set and has to rely on what it took over at its start.
            std::swap(inner.DataFileName1, state_->DataFileName1);
            std::swap(inner.MaxNoCols, state_->MaxNoCols);
            std::swap(inner.TotalRows, state_->TotalRows);
            std::swap(inner.MaxNoRows, state_->MaxNoRows);
            RecordingPlatform innerPlatform(*view_);
            Do_bttnShowAnimClick(*state_, *view_, innerPlatform);
            animatingAfterInner = view_->animating;
        };

        Do_bttnShowAnimClick(*state_, *view_, platform);

        // The end of the inner run must not clear the flag, as the outer run is still going on;
        // only the end of the outer run does.
        QVERIFY(animatingAfterInner);
        QVERIFY(!view_->animating);
        // The outer run's 40 rows give 4 pauses. Those of the inner run would be counted by its
        // own platform.
        QCOMPARE(platform.sleeps.size(), std::size_t{4});
        // The outer run's last row, in its own geometry, is what stays.
        for (int col = 1; col <= 3; ++col)
            QCOMPARE(view_->imgANIM.canvas.pixel(100, CellCentreY(col, 3)), GreyColor(value(col, 40), min, max));
    }

    void classLegendFromLegendFile() {
        // Row 2 has one value in the middle of each class and -999 for a missing cell. The 9.0 of
        // row 1 lies outside the classes, so painting the wrong row would show.
        const ValueFn value = [](int c, int r) { return r == 2 ? std::vector<double>{0.5, 1.5, 2.5, -999}[c - 1] : 9.0; };
        WriteAll(path("k.asg"), HeadedText(4, 2, 50, value));
        select(path("k.asg"));
        state_->ContLeg = false;
        WriteLegend(LegendPath(path("k.asg")), 3,
                    {{"0", "1", 0x0000FF, ""}, {"1", "2", 0x00FF00, ""}, {"2", "3", 0x00FFFF, ""}});
        RecordingPlatform platform(*view_);

        Do_bttnShowAnimClick(*state_, *view_, platform);

        const Color expected[] = {0x0000FF, 0x00FF00, 0x00FFFF, clMissing};
        for (int col = 1; col <= 4; ++col)
            QCOMPARE(view_->imgANIM.canvas.pixel(100, CellCentreY(col, 4)), expected[col - 1]);
        QCOMPARE(state_->NoLegend, 3);
    }

    // With the class legend chosen and no legend file written, the run ends with an error before
    // its first frame.
    void missingLegendFileEndsRun() {
        WriteAll(path("n.asg"), HeadedText(2, 20, 50, [](int, int r) { return double(r); }));
        select(path("n.asg"));
        state_->ContLeg = false;
        RecordingPlatform platform(*view_);

        QVERIFY(ExpectError([&] { Do_bttnShowAnimClick(*state_, *view_, platform); }, kFileNotFound, 0));
        QVERIFY(platform.sleeps.empty());
        QVERIFY(!view_->animating);
    }

    // A data file changed between its scan and the animation is read as it
    // is now, never through the row index of the file scanned.
    void changedFileAnimatesAsItIsNow_data() {
        QTest::addColumn<int>("how");
        QTest::newRow("same-size rewrite, mtime put back") << int(Change::Rewrite);
        QTest::newRow("replaced by rename") << int(Change::Rename);
    }
    void changedFileAnimatesAsItIsNow() {
        QFETCH(int, how);
        // Both texts must stand for the same values, as the two runs are compared picture by
        // picture. Only where the rows lie in the file may differ, so row positions remembered
        // from the old text would lead to wrong cells.
        const auto layouts = TwoLayouts("4 Test (run) UNITS (m)\n300\n50\n", 300, 4);
        const QByteArray& before = layouts.first;
        const QByteArray& after = layouts.second;
        const auto run = [&](bool change) {
            // Called by hand because this test makes two runs, and the second one needs a fresh
            // state and view as well.
            init();
            WriteAll(path("a.asg"), before);
            select(path("a.asg"));
            state_->YearStep = 7;
            // The change has to come after select(), so that the state holds the scan of the old
            // file when the run opens the new one.
            if (change) ChangeFile(Change(how), path("a.asg"), after);
            RecordingPlatform platform(*view_);
            platform.keepPictures = true;
            Do_bttnShowAnimClick(*state_, *view_, platform);
            if (!platform.messages.isEmpty()) qWarning() << platform.messages;
            return std::make_pair(platform.pictures1, platform.messages);
        };
        const auto want = run(false);
        const auto got = run(true);
        QVERIFY(got.second.isEmpty());
        QCOMPARE(got.first.size(), want.first.size());
        // Without this check two runs that show no frame at all would pass, since the loop below
        // would have nothing to compare.
        QVERIFY(!want.first.empty());
        for (std::size_t i = 0; i < want.first.size(); ++i) QVERIFY2(got.first[i] == want.first[i], qPrintable(QString::number(i)));
    }

    void faultyMatrixKeepsCellsRead() {
        WriteAll(path("m.asg"), "3 broken (x) UNITS (m)\n2\n50\n1 2 3\n4 oops 6\n");
        select(path("m.asg"));
        state_->MinValue = 0;
        state_->MaxValue = 10;
        RecordingPlatform platform(*view_);

        Do_bttnShowAnimClick(*state_, *view_, platform);

        // Reading stops at the word in column 2 of row 2: the 4 before it is kept, while the
        // word's own cell and the 6 after it count as missing.
        QCOMPARE(view_->imgANIM.canvas.pixel(100, CellCentreY(1, 3)), GreyColor(4, 0, 10));
        QCOMPARE(view_->imgANIM.canvas.pixel(100, CellCentreY(2, 3)), clMissing);
        QCOMPARE(view_->imgANIM.canvas.pixel(100, CellCentreY(3, 3)), clMissing);
    }

    void depthAxisUsesEachFilesThickness() {
        // 48 columns: VDist = 460 / 48. With 100 mm per column the ticks run
        // 0..4500 (5000 mm would be column 50, past the 48 shown); with 50 mm
        // they run 0..2000.
        const ValueFn value = [](int c, int r) { return c + r * 1.0; };
        WriteAll(path("t1.asg"), HeadedText(48, 3, 100, value));
        WriteAll(path("t2.asg"), HeadedText(48, 3, 50, value));
        select(path("t1.asg"), path("t2.asg"));
        RecordingPlatform platform(*view_);

        Do_bttnShowAnimClick(*state_, *view_, platform);

        const double vDist = 460.0 / 48;
        // Gives the y of a column's lower edge. Column 5 gives 5 * 9.583 = 47.9, rounded to 48,
        // plus the top margin of 20, which is 68.
        auto tickY = [&](double col) { return static_cast<int>(RoundHalfEven(col * vDist)) + 20; };
        const Canvas& a1 = view_->imgANIM.canvas;
        const Canvas& a2 = view_->imgANIM1.canvas;
        // x 187 lies just right of the frame line at x 185. The same 500 mm sit at column 5 with
        // 100 mm per column but at column 10 with 50 mm, so each picture must use the thickness of
        // its own file.
        QCOMPARE(a1.pixel(187, tickY(5)), clBlack);    // 500 mm
        QCOMPARE(a1.pixel(187, tickY(45)), clBlack);   // 4500 mm
        QCOMPARE(a1.pixel(187, tickY(50)), clWhite);   // 5000 mm: no tick
        QCOMPARE(a2.pixel(187, tickY(5)), clWhite);    // 250 mm is not a tick depth
        QCOMPARE(a2.pixel(187, tickY(10)), clBlack);   // 500 mm
        QCOMPARE(a2.pixel(187, tickY(40)), clBlack);   // 2000 mm
        QCOMPARE(a2.pixel(187, tickY(45)), clWhite);   // 2250 mm is not a tick depth
        QCOMPARE(view_->imgANIM.colSize, 100.0);
        QCOMPARE(view_->imgANIM1.colSize, 50.0);
    }
};

// The moc file is included below because the class with Q_OBJECT is declared in this source file
// and not in a header.
QTEST_MAIN(TestAnimation)
#include "tst_animation.moc"
