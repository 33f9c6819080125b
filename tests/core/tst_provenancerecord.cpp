// The record of how an output was made: its digest of each input, its JSON
// text read back, the time of making, and the temporary files an interrupt
// removes.

#include "core/OutputFile.h"
#include "core/PelorinError.h"
#include "core/Provenance.h"
#include "core/Sha256.h"
#include "core/TemporaryFiles.h"

#include <QCryptographicHash>
#include <QTemporaryDir>
#include <QtTest>

#include <string>
#include <sys/stat.h>

using namespace pelorin;

namespace {

// lstat counts a dangling link as present, so a leftover of that kind is noticed too.
bool Exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// Qt's own SHA-256 serves as the second opinion, as lower-case hex like the digest under test.
std::string Reference(const std::string& bytes) {
    return QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Sha256).toHex().toStdString();
}

}  // namespace

class TestProvenance : public QObject {
    Q_OBJECT

private slots:
    void digestMatchesAnIndependentOne_data();
    void digestMatchesAnIndependentOne();
    void recordComesBackFromItsJson_data();
    void recordComesBackFromItsJson();
    void damagedJsonIsNoRecord_data();
    void damagedJsonIsNoRecord();
    void timeTexts_data();
    void timeTexts();
    void sourceDateEpochSetsTheTime();
    void inputsAreDescribedByTheirBytes();
    void interruptRemovesEveryTemporaryFile();
};

// Lengths around the block (64 bytes) and the length field (56), fed whole
// and in uneven pieces: a fault in the padding or the buffering shows here.
void TestProvenance::digestMatchesAnIndependentOne_data() {
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("piece");
    // Padding adds one marker byte and eight length bytes: 55 + 9 = 64 just fills a block, while
    // 56 spills into a second. 119 and 120 repeat this one block later. Piece 0 stands for feeding
    // the whole at once.
    for (int length : {0, 1, 3, 55, 56, 57, 63, 64, 65, 119, 120, 127, 128, 1000, 100000})
        for (int piece : {0, 1, 7, 64})
            QTest::addRow("%d bytes in pieces of %d", length, piece) << length << piece;
}

void TestProvenance::digestMatchesAnIndependentOne() {
    QFETCH(int, length);
    QFETCH(int, piece);
    std::string bytes(static_cast<std::size_t>(length), '\0');
    // 131 is odd, so the values (7, 138, 13, ...) repeat only after 256 bytes. Neighbouring blocks
    // differ, and a lost or swapped one changes the digest.
    for (int i = 0; i < length; ++i) bytes[static_cast<std::size_t>(i)] = static_cast<char>((i * 131 + 7) % 256);
    Sha256 hash;
    if (piece == 0) {
        hash.add(bytes);
    } else {
        // substr cuts the last piece to what is left: 65 bytes in pieces of 64 give 64 and 1.
        // Pieces of 7 straddle a block, the tenth covering bytes 63 to 69. For length 0 add is not
        // called at all.
        for (std::size_t at = 0; at < bytes.size(); at += static_cast<std::size_t>(piece))
            hash.add(std::string_view(bytes).substr(at, static_cast<std::size_t>(piece)));
    }
    QCOMPARE(hash.finishHex(), Reference(bytes));
    // A fixed, well-known digest that does not rest on Qt; it covers the one-call Sha256Hex as
    // well.
    if (length == 3) QCOMPARE(Sha256Hex("abc"), std::string("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
}

void TestProvenance::recordComesBackFromItsJson_data() {
    QTest::addColumn<std::string>("name");
    QTest::addColumn<std::string>("argument");
    QTest::newRow("plain") << std::string("site1.asg") << std::string("--plot");
    QTest::newRow("quotes and backslashes") << std::string("a\"b\\c.asg") << std::string("--title=\"x\"");
    QTest::newRow("control characters") << std::string("a\x01\tb\nc.asg") << std::string("\x7f");
    QTest::newRow("UTF-8") << std::string("d\xc3\xa9p\xc3\xb4t \xe2\x80\x94 \xf0\x9f\x8c\x8a.asg") << std::string("\xc2\xb0");
    // \xc3 lacks its continuation byte, and \xed\xa0\x80 would encode a surrogate, which UTF-8
    // forbids. The JSON must still be valid UTF-8 and give these very bytes back.
    QTest::newRow("bytes that are not UTF-8") << std::string("b\xe9\xff.asg") << std::string("\xc3(\xed\xa0\x80");
}

void TestProvenance::recordComesBackFromItsJson() {
    QFETCH(std::string, name);
    QFETCH(std::string, argument);
    ProvenanceRecord record;
    record.program = "pelorin-render";
    record.version = "0.1";
    // The name appears among the arguments and the inputs, so its odd bytes pass through both
    // lists.
    record.arguments = {argument, name, "--out", "out dir"};
    record.inputs = {{name, 1234, std::string(64, 'a')}, {"Climate.txt", 0, Sha256Hex("")}};
    record.time = 1734474600;
    const std::string json = ProvenanceJson(record);
    // Only UTF-8 and no raw control character: any JSON reader takes it.
    QVERIFY(QString::fromUtf8(json.data(), static_cast<qsizetype>(json.size())).toUtf8().toStdString() == json);
    // Without the cast, bytes from 0x80 up would be negative where char is signed, and UTF-8 text
    // would fail the check.
    for (char c : json) QVERIFY(static_cast<unsigned char>(c) >= 0x20 || c == '\n');
    const std::optional<ProvenanceRecord> back = ParseProvenanceJson(json);
    QVERIFY(back);
    QVERIFY(*back == record);
    // Writing the parsed record again must give the same text, byte for byte.
    QCOMPARE(ProvenanceJson(*back), json);
}

// The object rows are each broken in one place, so a parser that skips that one check accepts the
// row and fails the test.
void TestProvenance::damagedJsonIsNoRecord_data() {
    QTest::addColumn<std::string>("json");
    QTest::newRow("empty") << std::string();
    QTest::newRow("not an object") << std::string("[1, 2]");
    QTest::newRow("no program") << std::string("{\"time\": 5}");
    QTest::newRow("no time") << std::string("{\"program\": \"p\"}");
    QTest::newRow("cut short") << std::string("{\"program\": \"p\", \"time\": 5");
    QTest::newRow("text after it") << std::string("{\"program\": \"p\", \"time\": 5} x");
    QTest::newRow("short digest")
        << std::string("{\"program\": \"p\", \"time\": 5, \"inputs\": [{\"name\": \"a\", \"size\": 1, \"sha256\": \"ab\"}]}");
    // The digest has its full 64 digits here, leaving the missing name as the only reason to
    // refuse.
    QTest::newRow("input without a name")
        << std::string("{\"program\": \"p\", \"time\": 5, \"inputs\": [{\"size\": 1, \"sha256\": \"" + std::string(64, '0') + "\"}]}");
    QTest::newRow("negative size")
        << std::string("{\"program\": \"p\", \"time\": 5, \"inputs\": [{\"name\": \"a\", \"size\": -1, \"sha256\": \"" +
                       std::string(64, '0') + "\"}]}");
    QTest::newRow("bad escape") << std::string("{\"program\": \"\\q\", \"time\": 5}");
    QTest::newRow("lone low surrogate") << std::string("{\"program\": \"\\udc00\", \"time\": 5}");
}

void TestProvenance::damagedJsonIsNoRecord() {
    QFETCH(std::string, json);
    QVERIFY(!ParseProvenanceJson(json));
}

void TestProvenance::timeTexts_data() {
    QTest::addColumn<qint64>("time");
    QTest::addColumn<std::string>("text");
    QTest::newRow("epoch") << qint64(0) << std::string("1970-01-01T00:00:00Z");
    // 2000 is a leap year because 400 divides it, an exception to the rule for centuries.
    QTest::newRow("leap day 2000") << qint64(951782400) << std::string("2000-02-29T00:00:00Z");
    // One second before 29 February; the next row lies 43201 seconds later, at noon of that day.
    QTest::newRow("eve of a leap day") << qint64(1709164799) << std::string("2024-02-28T23:59:59Z");
    QTest::newRow("29 February 2024") << qint64(1709208000) << std::string("2024-02-29T12:00:00Z");
    QTest::newRow("end of 2026") << qint64(1798761599) << std::string("2026-12-31T23:59:59Z");
}

void TestProvenance::timeTexts() {
    QFETCH(qint64, time);
    QFETCH(std::string, text);
    QCOMPARE(ProvenanceTimeText(time), text);
    // Qt formats the same second, so a mistyped row is caught as well as a wrong conversion.
    QCOMPARE(QDateTime::fromSecsSinceEpoch(time, Qt::UTC).toString(Qt::ISODate).toStdString(), text);
}

void TestProvenance::sourceDateEpochSetsTheTime() {
    qputenv("SOURCE_DATE_EPOCH", "1700000000");
    QCOMPARE(ProvenanceTime(), std::int64_t{1700000000});
    // A value that is not a whole number of seconds is ignored, not misread.
    qputenv("SOURCE_DATE_EPOCH", "17e8");
    // Reading "17e8" as a real gives exactly 1700000000, and stopping at the "e" gives 17; both
    // fail here. Only the clock passes, provided it stands later than November 2023.
    QVERIFY(ProvenanceTime() > 1700000000);
    // The variable belongs to the process and would otherwise set the time for later tests.
    qunsetenv("SOURCE_DATE_EPOCH");
}

void TestProvenance::inputsAreDescribedByTheirBytes() {
    QTemporaryDir dir;
    const std::string path = dir.filePath("in.asg").toStdString();
    const std::string bytes(70000, 'x');
    {
        OutputFile out(path);
        out.write(bytes);
        out.commit(false);
    }
    const ProvenanceRecord record = MakeProvenance("p", "1", {"a"}, {path, path}, 42);
    QCOMPARE(record.inputs.size(), std::size_t{1});  // a name given twice is one input
    QCOMPARE(record.inputs[0].size, std::int64_t{70000});
    QCOMPARE(record.inputs[0].sha256, Reference(bytes));
    QCOMPARE(record.time, std::int64_t{42});
    // Two different failures: on Linux a folder can be opened for reading and only the read fails,
    // while a missing file fails at open.
    for (const std::string& bad : {dir.path().toStdString(), dir.filePath("missing").toStdString()}) {
        try {
            DescribeInput(bad);
            QFAIL("a folder or a missing file was described");
        } catch (const PelorinError& e) {
            QCOMPARE(e.file(), bad);
        }
    }
}

void TestProvenance::interruptRemovesEveryTemporaryFile() {
    QTemporaryDir dir;
    std::string first, second;
    {
        // Two files in progress at once show that the removal covers more than the latest one.
        OutputFile a(dir.filePath("a.png").toStdString());
        OutputFile b(dir.filePath("b.pdf").toStdString());
        first = a.tempPath();
        second = b.tempPath();
        // Checked first, so that their absence below can only come from the removal.
        QVERIFY(Exists(first) && Exists(second));
        RemoveTemporaryFiles();  // what the signal handler does
        // The destructors run after this, on files that are already gone, and must cope with that.
        QVERIFY(!Exists(first) && !Exists(second));
    }
    // A committed file is no longer in progress: a later interrupt leaves it,
    // and whatever took its temporary name since.
    OutputFile c(dir.filePath("c.txt").toStdString());
    // The path is noted before commit, since the name is put to use again afterwards.
    const std::string temporary = c.tempPath();
    c.write("kept");
    c.commit(true);
    // An unrelated file now takes the old temporary name. Had commit left that name registered,
    // the next removal would delete this file.
    QFile reuse(QString::fromStdString(temporary));
    QVERIFY(reuse.open(QIODevice::WriteOnly));
    reuse.close();
    RemoveTemporaryFiles();
    QVERIFY(Exists(dir.filePath("c.txt").toStdString()));
    QVERIFY(Exists(temporary));
}

QTEST_GUILESS_MAIN(TestProvenance)
#include "tst_provenancerecord.moc"
