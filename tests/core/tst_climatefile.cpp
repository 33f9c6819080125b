// The climate-period records: read whole or not at all, and the period a
// year falls in.

#include "core/ClimateFile.h"
#include "tests/support/TestSupport.h"

#include <QtTest>

using namespace pelorin;

namespace {

constexpr const char* kHeader = "BPYear P PE JanT JulT PlantC ManureC Period\r\n";

QStringList Names(const std::vector<ClimateRecord>& records) {
    QStringList out;
    for (const ClimateRecord& r : records) out << QString::number(r.year) + u' ' + QString::fromStdString(r.name);
    return out;
}

}  // namespace

class TestClimateFile : public QObject {
    Q_OBJECT

private slots:
    void records_data();
    void records();
    void periodAt_data();
    void periodAt();
};

void TestClimateFile::records_data() {
    QTest::addColumn<QByteArray>("body");  // after the header line; "-" for no file, "mem" for a failing read
    QTest::addColumn<QStringList>("records");
    QTest::addColumn<QString>("failure");  // what the caller hears of it
    QTest::newRow("two records, unsorted years kept in file order")
        << QByteArray("300 1 2 3 4 5 6 2 Boreal\r\n400 1 2 3 4 5 6 1 Pre Boreal\r\n")
        << QStringList{"300 Boreal", "400 PreBoreal"} << QString();
    QTest::newRow("header alone") << QByteArray() << QStringList{} << QString();
    // Half a file names no period: every record is dropped.
    QTest::newRow("a malformed number") << QByteArray("300 1 2 3 4 5 6 1 A\r\n200 1 2 3 4 5,5 6 1 B\r\n")
                                        << QStringList{} << QString();
    QTest::newRow("a record without a name") << QByteArray("300 1 2 3 4 5 6 1 A\r\n200 1 2 3 4 5 6\r\n")
                                             << QStringList{} << QString();
    QTest::newRow("no file") << QByteArray("-") << QStringList{} << QString();
    // A regular file whose reading fails with the system's error (EIO):
    // no periods, and the reason is told.
    QTest::newRow("a read that fails") << QByteArray("mem") << QStringList{}
                                       << "Cannot read file (Input/output error)";
}

void TestClimateFile::records() {
    QFETCH(QByteArray, body);
    QFETCH(QStringList, records);
    QFETCH(QString, failure);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Climate.txt"));
    if (body == "mem")
        QVERIFY(QFile::link(QStringLiteral("/proc/self/mem"), path));
    else if (body != "-")
        pelorin::test::WriteAll(path, kHeader + body);
    std::string told;
    QCOMPARE(Names(ReadClimateRecords(path.toStdString(), &told)), records);
    QVERIFY2(failure.isEmpty() ? told.empty() : QString::fromStdString(told).startsWith(failure), told.c_str());
}

void TestClimateFile::periodAt_data() {
    QTest::addColumn<double>("year");
    QTest::addColumn<QString>("period");  // "-" for none
    // A period lasts from its record's year (BP) until the next, younger one.
    QTest::newRow("older than every record") << 401.0 << "-";
    QTest::newRow("at the first record") << 400.0 << "PreBoreal";
    QTest::newRow("between two records") << 330.5 << "PreBoreal";
    QTest::newRow("at a later record") << 330.0 << "Boreal";
    QTest::newRow("records out of order in the file") << 100.0 << "Atlantic";
    QTest::newRow("younger than every record") << -50.0 << "SubAtlantic";
    QTest::newRow("two records of one year: the later") << 250.0 << "Late";
}

void TestClimateFile::periodAt() {
    QFETCH(double, year);
    QFETCH(QString, period);
    const std::vector<ClimateRecord> records{
        {400, "PreBoreal"}, {330, "Boreal"}, {90, "SubAtlantic"}, {250, "Early"}, {250, "Late"}, {170, "Atlantic"}};
    const auto got = ClimatePeriodAt(records, year);
    QCOMPARE(got ? QString::fromStdString(*got) : QStringLiteral("-"), period);
}

QTEST_MAIN(TestClimateFile)
#include "tst_climatefile.moc"
