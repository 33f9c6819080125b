#include "explore/ExploreModel.h"
#include "core/CellReader.h"
#include "core/DataFile.h"
#include "core/PelorinError.h"
#include "tests/support/TestSupport.h"

#include <QtTest>

#include <algorithm>

using namespace pelorin;
using namespace pelorin::test;

namespace {

// Headed, 3 columns of 100 mm, 4 rows.
constexpr const char* kWide = "3 Temperature (model) UNITS (degC)\n4\n100\n1 2 3\n4 -999 6\n7 8.5 9\n0.1 11 12\n";
// Headed, 2 columns of 100 mm, 2 rows.
constexpr const char* kNarrow = "2 Other (run) UNITS (K)\n2\n100\n10 20\n-999 40\n";
// Plain, 2 columns (50 mm), 3 rows.
constexpr const char* kPlain = "1 2\n3 4\n5 6\n";
// Headed, 3 columns, 3 rows declared, a bad number in the second row.
constexpr const char* kDamaged = "3 Damaged (run) UNITS (m)\n3\n100\n1 2 3\n4 x 6\n7 8 9\n";
// Headed, declaring 100 million rows of which it holds one.
constexpr const char* kHuge = "1 Huge (run) UNITS (m)\n100000000\n50\n5\n";
// Headed with a column thickness of 0.
constexpr const char* kFlat = "1 Flat (run) UNITS (m)\n1\n0\n5\n";

// "year: v v v" per row, "-" for a missing cell, "o" for one outside the
// rows and columns the file holds (also missing as a value).
QString Dump(const ExploreDataSet& set) {
    QStringList rows;
    for (std::int64_t r = 0; r < set.rows(); ++r) {
        QStringList cells;
        for (std::int64_t c = 0; c < set.cols(); ++c)
            cells << (!set.holds(r, c)              ? (set.at(r, c) == Missing ? QString("o") : QString("o?"))
                      : set.at(r, c) == Missing ? QString("-")
                                                : QString::number(set.at(r, c)));
        rows << QString::number(set.yearOf(r)) + ": " + cells.join(' ');
    }
    return rows.join(" | ");
}

QString Depths(const ExploreDataSet& set) {
    QStringList cols;
    for (const DepthSpan& d : set.columns()) cols << QString("%1-%2").arg(d.top).arg(d.bottom);
    return cols.join(' ');
}

}  // namespace

class TestExploreLoad : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void placement_data();
    void placement();
    void namesUnitsAndDepths();
    void wholeExtentAfterTheDepthWindowNarrows();
    void zeroColumnThicknessIsAnError();
    void declaredRowsBeyondTheBoundAreAnError();

private:
    QTemporaryDir dir_;
    std::string file(const char* name) const { return PathIn(dir_, QString::fromLatin1(name)); }
};

void TestExploreLoad::initTestCase() {
    QVERIFY(dir_.isValid());
    WriteAll(file("wide.asg"), kWide);
    WriteAll(file("narrow.asg"), kNarrow);
    WriteAll(file("plain.kvr"), kPlain);
    WriteAll(file("damaged.asg"), kDamaged);
    WriteAll(file("flat.asg"), kFlat);
    WriteAll(file("huge.asg"), kHuge);
}

void TestExploreLoad::placement_data() {
    QTest::addColumn<QString>("file1");
    QTest::addColumn<QString>("file2");
    QTest::addColumn<bool>("alignTop");
    QTest::addColumn<QString>("set1");
    QTest::addColumn<QString>("set2");
    const QString wide1 = "4: 1 2 3 | 3: 4 - 6 | 2: 7 8.5 9 | 1: 0.1 11 12";
    QTest::newRow("one file") << "wide.asg" << "" << false << wide1 << "";
    // The narrower headed file: at the bottom below a missing band, or at the
    // top with AlignTop; it ends after two of the four years.
    QTest::newRow("narrow at the bottom") << "wide.asg" << "narrow.asg" << false << wide1
                                          << "4: o 10 20 | 3: o - 40 | 2: o o o | 1: o o o";
    QTest::newRow("narrow at the top") << "wide.asg" << "narrow.asg" << true << wide1
                                       << "4: 10 20 o | 3: - 40 o | 2: o o o | 1: o o o";
    QTest::newRow("narrow first") << "narrow.asg" << "wide.asg" << false
                                  << "4: o 10 20 | 3: o - 40 | 2: o o o | 1: o o o" << wide1;
    // A plain file has no placement: it starts at the top either way. It
    // declares no row count, so it may hold every row of the scan: its
    // missing young end reads as missing, its missing columns as outside.
    QTest::newRow("plain beside a wider one") << "wide.asg" << "plain.kvr" << false << wide1
                                              << "4: 1 2 o | 3: 3 4 o | 2: 5 6 o | 1: - - o";
    QTest::newRow("plain beside a wider one, AlignTop") << "wide.asg" << "plain.kvr" << true << wide1
                                                        << "4: 1 2 o | 3: 3 4 o | 2: 5 6 o | 1: - - o";
    // The matrix ends at the bad number, as the graphs forgive it.
    QTest::newRow("damaged matrix") << "damaged.asg" << "" << false << "3: 1 2 3 | 2: 4 - - | 1: - - -" << "";
}

void TestExploreLoad::placement() {
    QFETCH(QString, file1);
    QFETCH(QString, file2);
    QFETCH(bool, alignTop);
    QFETCH(QString, set1);
    QFETCH(QString, set2);
    // The values read while scanning, on one thread and on two, are those
    // the cell reader reads.
    for (const bool twoThreads : {false, true}) {
        auto state = NewState();
        state->DataFileName1 = file(qPrintable(file1));
        if (!file2.isEmpty()) state->DataFileName2 = file(qPrintable(file2));
        state->NGraphs = file2.isEmpty() ? 1 : 2;
        if (twoThreads) state->scanOptions.twoThreadsFrom = 1;
        ScanDataFiles(*state, !file2.isEmpty(), true);
        state->AlignTop = alignTop;
        const ExploreData data = LoadExploreData(*state);
        QCOMPARE(Dump(data.set1), set1);
        QCOMPARE(data.twoSets(), !file2.isEmpty());
        if (data.set2) QCOMPARE(Dump(*data.set2), set2);
        std::int64_t shownCols = 0;
        for (const std::string* path : {&state->DataFileName1, &state->DataFileName2})
            if (!path->empty()) shownCols = std::max<std::int64_t>(shownCols, CellReader(*path, nullptr).header().noCols);
        const ExploreDataSet read1 = LoadExploreDataSet(*state, state->DataFileName1, state->Eenheden1, shownCols);
        QVERIFY(std::ranges::equal(data.set1.values(), read1.values()));
        QCOMPARE(data.set1.heldRows(), read1.heldRows());
        QCOMPARE(data.set1.heldCols(), read1.heldCols());
        if (data.set2) {
            const ExploreDataSet read2 = LoadExploreDataSet(*state, state->DataFileName2, state->Eenheden2, shownCols);
            QVERIFY(std::ranges::equal(data.set2->values(), read2.values()));
            QCOMPARE(data.set2->heldCols(), read2.heldCols());
        }
    }
}

void TestExploreLoad::namesUnitsAndDepths() {
    auto state = NewState();
    state->DataFileName1 = file("wide.asg");
    state->DataFileName2 = file("plain.kvr");
    state->NGraphs = 2;
    ScanDataFiles(*state, true, true);
    const ExploreData data = LoadExploreData(*state);
    QCOMPARE(QString::fromStdString(data.set1.fileName()), "wide.asg");
    QCOMPARE(QString::fromStdString(data.set1.units()), "degC");
    QCOMPARE(QString::fromStdString(data.set2->fileName()), "plain.kvr");
    QCOMPARE(QString::fromStdString(data.set2->units()), "");
    QCOMPARE(Depths(data.set1), "0-100 100-200 200-300");
    QCOMPARE(Depths(*data.set2), "0-50 50-100 100-150");
    QCOMPARE(data.set1.minValue(), std::optional<double>(0.1));
    QCOMPARE(data.set1.maxValue(), std::optional<double>(12));
}

void TestExploreLoad::wholeExtentAfterTheDepthWindowNarrows() {
    auto state = NewState();
    state->DataFileName1 = file("wide.asg");
    state->NGraphs = 1;
    ScanDataFiles(*state, false, true);
    state->MaxNoCols = 1;
    state->MaxNoRows = 2;
    state->MinNoRows = 1;
    const ExploreData data = LoadExploreData(*state);
    QCOMPARE(Dump(data.set1), "4: 1 2 3 | 3: 4 - 6 | 2: 7 8.5 9 | 1: 0.1 11 12");
}

void TestExploreLoad::zeroColumnThicknessIsAnError() {
    auto state = NewState();
    state->DataFileName1 = file("flat.asg");
    state->NGraphs = 1;
    ScanDataFiles(*state, false, true);
    QVERIFY(ExpectError([&] { LoadExploreData(*state); }, "The column thickness must be above 0 for the data's depths"));
}

void TestExploreLoad::declaredRowsBeyondTheBoundAreAnError() {
    auto state = NewState();
    state->DataFileName1 = file("huge.asg");
    state->NGraphs = 1;
    ScanDataFiles(*state, false, true);
    QCOMPARE(state->TotalRows, 100000000);
    QVERIFY(ExpectError([&] { LoadExploreData(*state); },
                        "The data set has too many cells to explore (more than 64 million)"));
}

QTEST_GUILESS_MAIN(TestExploreLoad)
#include "tst_exploreload.moc"
