/*
 * Checks how TextReader turns the bytes of a file into numbers, texts and line counts, and what
 * the PelorinError holds when it cannot. A test writes its bytes through the shared ByteFiles
 * member, opens a reader on the path it gets back and makes its calls in a fixed order, because
 * the reader keeps one position and one line count that the next call goes on from. Expected
 * failures are caught as PelorinError and compared by message, file or line. The later tests turn
 * to what may be opened at all, how long a line may be, NUL bytes and the wording of errors.
 */
#include "core/PelorinError.h"
#include "tests/support/TestSupport.h"
#include "core/TextReader.h"

#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <string>

using namespace pelorin;
using namespace pelorin::test;

namespace {

// The reader works on files only; every case writes its bytes to a file.
class ByteFiles {
public:
    // The counter goes up before it is used, so the names run f1.txt, f2.txt and so on. A new name
    // for each call keeps a file that an earlier reader still has open from being overwritten.
    std::string write(const QByteArray& bytes) {
        return WriteFile(dir_, QStringLiteral("f%1.txt").arg(++count_), bytes);
    }
    // The folder itself, for tests that need a name in it that write() did not make: a missing
    // file, a FIFO, a link, or the folder opened as if it were a file.
    QString path() const { return dir_.path(); }

private:
    // Removes the folder and its contents when destroyed, so the paths handed out are good only
    // while this object lives.
    QTemporaryDir dir_;
    int count_ = 0;
};

}  // namespace

// Qt Test runs the private slots in the order they are declared. A slot whose name ends in _data
// is not a test: it fills the table for its namesake, which then runs once per row.
class TestTextReader : public QObject {
    Q_OBJECT

private slots:
    void readReal_data();
    void readReal();
    void readInteger_data();
    void readInteger();
    void lineEnds_data();
    void lineEnds();
    void errorAtTheEndNamesTheLastLine_data();
    void errorAtTheEndNamesTheLastLine();
    void restOfLineKeepsBlanks();
    void ctrlZEndsTheData();
    void longTokenIsSplit();
    void tokenAcrossBufferRefill();
    void rewindStartsOver();
    void unreadableFiles();
    void onlyRegularFilesOpen_data();
    void onlyRegularFilesOpen();
    void lineLengthIsCapped();
    void nulBytesAreNoticed_data();
    void nulBytesAreNoticed();
    void badNumberShowsItsText_data();
    void badNumberShowsItsText();

private:
    // One instance serves all tests and rows, so files pile up in one folder until the test object
    // goes.
    ByteFiles files_;
};

// Each row reads `reads` reals; the last one either gives `value` or fails
// on line `failLine`.
void TestTextReader::readReal_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("reads");
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("failLine");

    // The control byte 0x01 is skipped like a blank. The space after it also ends the hex escape;
    // without it the compiler would take the 4 as a further hex digit.
    QTest::newRow("blanks and line ends before") << QByteArray("  \t\n\r\n\x01 4.5") << 1 << 4.5 << 0;
    QTest::newRow("plus sign") << QByteArray("+3") << 1 << 3.0 << 0;
    QTest::newRow("minus sign") << QByteArray("-2.5") << 1 << -2.5 << 0;
    QTest::newRow("exponent") << QByteArray("1.5E3") << 1 << 1500.0 << 0;
    QTest::newRow("negative exponent") << QByteArray("25e-1") << 1 << 2.5 << 0;
    QTest::newRow("signed exponent") << QByteArray("-4e+2") << 1 << -400.0 << 0;
    QTest::newRow("leading point") << QByteArray(".5") << 1 << 0.5 << 0;
    QTest::newRow("trailing point") << QByteArray("7.") << 1 << 7.0 << 0;
    QTest::newRow("second number on a later line") << QByteArray("1\n\n\n  -8") << 2 << -8.0 << 0;
    QTest::newRow("missing marker") << QByteArray("-999") << 1 << -999.0 << 0;
    // The whole run "1,5" is taken as one token and refused; stopping at the comma would quietly
    // give 1.
    QTest::newRow("comma") << QByteArray("1,5") << 1 << 0.0 << 1;
    QTest::newRow("letters") << QByteArray("abc") << 1 << 0.0 << 1;
    QTest::newRow("letter after digits") << QByteArray("12x") << 1 << 0.0 << 1;
    QTest::newRow("second point") << QByteArray("1.2.3") << 1 << 0.0 << 1;
    QTest::newRow("sign only") << QByteArray("-") << 1 << 0.0 << 1;
    QTest::newRow("point only") << QByteArray(".") << 1 << 0.0 << 1;
    QTest::newRow("exponent without digits") << QByteArray("1e") << 1 << 0.0 << 1;
    // The largest double is about 1.8e308, so this has to fail instead of coming back as infinity.
    QTest::newRow("too large for a double") << QByteArray("1e400") << 1 << 0.0 << 1;
    QTest::newRow("only blanks left reads 0") << QByteArray("   \n  ") << 1 << 0.0 << 0;
    QTest::newRow("blanks after the last number read 0") << QByteArray("7\n") << 2 << 0.0 << 0;
    QTest::newRow("nothing left fails") << QByteArray("") << 1 << 0.0 << 1;
    QTest::newRow("nothing after the last number fails") << QByteArray("1\n2 3") << 4 << 0.0 << 2;
    // The first four reads take 1, 2, 3 and 4; the fifth meets "5;" on the fourth line.
    QTest::newRow("error names its line") << QByteArray("1\n2\n3 4\n5;\n") << 5 << 0.0 << 4;
}

void TestTextReader::readReal() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, reads);
    QFETCH(double, value);
    QFETCH(int, failLine);

    const std::string path = files_.write(bytes);
    TextReader reader(path);
    // The reads before the last must succeed. They stand outside the try block, so an error thrown
    // too early cannot pass for the expected one.
    for (int i = 1; i < reads; ++i) reader.readReal();
    // Lines count from 1, which leaves 0 free to mean that no failure is expected.
    if (failLine == 0) {
        QCOMPARE(reader.readReal(), value);
        return;
    }
    try {
        reader.readReal();
        // QFAIL records the failure and leaves the function; the catch below sees nothing of it.
        QFAIL("the read succeeded");
    } catch (const PelorinError& e) {
        QCOMPARE(e.message(), std::string(kInvalidInput));
        QCOMPARE(e.file(), path);
        QCOMPARE(e.line(), long(failLine));
    }
}

// `prefixes` selects readIntegerWithPrefixes; failLine 0 means the read succeeds.
void TestTextReader::readInteger_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("prefixes");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("failLine");

    QTest::newRow("plain") << QByteArray("  42 ") << false << 42 << 0;
    QTest::newRow("signs") << QByteArray("\n-17") << false << -17 << 0;
    QTest::newRow("plus") << QByteArray("+8") << false << 8 << 0;
    // Written as a subtraction because 2147483648 does not fit an int, so its negation would not
    // be an int constant.
    QTest::newRow("smallest") << QByteArray("-2147483648") << false << int(-2147483647 - 1) << 0;
    QTest::newRow("largest") << QByteArray("2147483647") << false << 2147483647 << 0;
    // Unlike readReal, an integer read gives 0 even when not a single byte is left.
    QTest::newRow("nothing left reads 0") << QByteArray("") << false << 0 << 0;
    QTest::newRow("only blanks left reads 0") << QByteArray(" \r\n ") << false << 0 << 0;
    QTest::newRow("beyond 32 bits") << QByteArray("2147483648") << false << 0 << 1;
    QTest::newRow("a real") << QByteArray("\n1.5") << false << 0 << 2;
    QTest::newRow("exponent") << QByteArray("1e3") << false << 0 << 1;
    QTest::newRow("trailing letters") << QByteArray("12abc") << false << 0 << 1;
    // The same bytes as in the next row, which reads them as 31: the prefixes count only for the
    // call that asks for them.
    QTest::newRow("prefix without the prefix read") << QByteArray("$1F") << false << 0 << 1;

    QTest::newRow("dollar hex") << QByteArray("$1F") << true << 31 << 0;
    QTest::newRow("0x hex") << QByteArray("0x1f") << true << 31 << 0;
    // The digits after & are octal: 1 * 8 + 7 = 15.
    QTest::newRow("octal") << QByteArray("&17") << true << 15 << 0;
    QTest::newRow("binary") << QByteArray("%101") << true << 5 << 0;
    // The sign stands before the prefix, and hex 10 is 16, so the result is -16.
    QTest::newRow("negative hex") << QByteArray("-$10") << true << -16 << 0;
    QTest::newRow("colour as hex") << QByteArray("$FF0000") << true << 0xFF0000 << 0;
    QTest::newRow("decimal still read") << QByteArray("12") << true << 12 << 0;
    QTest::newRow("hex digit out of range") << QByteArray("$1G") << true << 0 << 1;
    QTest::newRow("octal digit out of range") << QByteArray("&8") << true << 0 << 1;
    QTest::newRow("binary digit out of range") << QByteArray("%102") << true << 0 << 1;
    QTest::newRow("prefix alone") << QByteArray("\n\n0x") << true << 0 << 3;
}

void TestTextReader::readInteger() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, prefixes);
    QFETCH(int, value);
    QFETCH(int, failLine);

    const std::string path = files_.write(bytes);
    TextReader reader(path);
    auto read = [&] { return prefixes ? reader.readIntegerWithPrefixes() : reader.readInteger(); };
    if (failLine == 0) {
        QCOMPARE(read(), value);
        return;
    }
    try {
        read();
        QFAIL("the read succeeded");
    } catch (const PelorinError& e) {
        QCOMPARE(e.message(), std::string(kInvalidInput));
        QCOMPARE(e.line(), long(failLine));
    }
}

// Lines split at LF, CR or CR LF (one line end, not two); numbers, texts and
// line counts agree for all three.
void TestTextReader::lineEnds_data() {
    QTest::addColumn<QByteArray>("eol");
    QTest::newRow("LF") << QByteArray("\n");
    QTest::newRow("CR only") << QByteArray("\r");
    QTest::newRow("CR LF") << QByteArray("\r\n");
}

void TestTextReader::lineEnds() {
    QFETCH(QByteArray, eol);
    const std::string path = files_.write("first" + eol + "1 2 junk" + eol + eol + "3" + eol + "x");
    TextReader reader(path);
    QCOMPARE(reader.readLine(), std::string("first"));
    QCOMPARE(reader.line(), 2L);
    QCOMPARE(reader.readReal(), 1.0);
    reader.skipLine();
    QCOMPARE(reader.line(), 3L);
    QCOMPARE(reader.readRestOfLine(), std::string());
    QCOMPARE(reader.readReal(), 3.0);  // past the empty line
    // Still 4, because the number read stops before the line end that follows the 3.
    QCOMPARE(reader.line(), 4L);
    try {
        reader.readReal();
        QFAIL("x was read as a number");
    } catch (const PelorinError& e) {
        QCOMPARE(e.line(), 5L);
    }
}

// A file that ends too early fails on its last line, never on a line after
// it: the line end that closes the file starts no new line.
void TestTextReader::errorAtTheEndNamesTheLastLine_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<long>("lastLine");

    const QByteArray five = "1 2\n3 4\n5 6\n7 8\n9 10";
    QTest::newRow("LF at the end") << five + "\n" << 5L;
    QTest::newRow("no line end at the end") << five << 5L;
    QTest::newRow("CR LF at the end") << QByteArray("1 2\r\n3 4\r\n5 6\r\n7 8\r\n9 10\r\n") << 5L;
    QTest::newRow("CR at the end") << QByteArray("1 2\r3 4\r5 6\r7 8\r9 10\r") << 5L;
    // The second line end closes a sixth line that exists though it is empty, so the count goes
    // one further than in the first row.
    QTest::newRow("empty sixth line") << five + "\n\n" << 6L;
    QTest::newRow("blanks on a sixth line") << five + "\n  " << 6L;
    // The literal is split because the digits of "11" would otherwise join the hex escape. Nothing
    // after the Ctrl-Z is read, so the line end before it closes the data.
    QTest::newRow("Ctrl-Z after the line end") << five + "\n\x1a" + "11 12\n" << 5L;
    QTest::newRow("one line") << QByteArray("1\n") << 1L;
}

void TestTextReader::errorAtTheEndNamesTheLastLine() {
    QFETCH(QByteArray, text);
    QFETCH(long, lastLine);
    TextReader reader(files_.write(text));
    try {
        // No row yields more than ten numbers and a 0 for trailing blanks, so 100 reads are sure
        // to run past the end.
        for (int i = 0; i < 100; ++i) reader.readReal();
        QFAIL("reading past the end succeeded");
    } catch (const PelorinError& e) {
        QCOMPARE(e.message(), std::string(kInvalidInput));
        QCOMPARE(e.line(), lastLine);
    }
    // The reader's own count must agree with the line in the error, and a rewind must work even
    // after a failed read.
    QCOMPARE(reader.line(), lastLine);
    reader.rewind();
    QCOMPARE(reader.line(), 1L);
}

void TestTextReader::restOfLineKeepsBlanks() {
    TextReader reader(files_.write("12  Nitrate (x) UNITS (m) \t \r\nnext"));
    QCOMPARE(reader.readInteger(), 12);
    // The integer read stops right after "12", so both blanks before the text are kept, as are the
    // blank and tab at its end; only the CR LF is left out.
    QCOMPARE(reader.readRestOfLine(), std::string("  Nitrate (x) UNITS (m) \t "));
    QCOMPARE(reader.readRestOfLine(), std::string());  // the line end stays unread
    reader.skipLine();
    QCOMPARE(reader.readLine(), std::string("next"));
    QVERIFY(reader.atEof());
    // At the end a line read gives an empty string and does not fail, so atEof() is what tells the
    // end from an empty line.
    QCOMPARE(reader.readLine(), std::string());
}

void TestTextReader::ctrlZEndsTheData() {
    {
        TextReader reader(files_.write(QByteArray("1 2\x1a 3 4")));
        QCOMPARE(reader.readReal(), 1.0);
        QCOMPARE(reader.readReal(), 2.0);
        // The end is reported although " 3 4" still follows the Ctrl-Z in the file.
        QVERIFY(reader.atEof());
        QCOMPARE(reader.readInteger(), 0);
        QVERIFY(ExpectError([&] { reader.readReal(); }, kInvalidInput));
    }
    {
        TextReader reader(files_.write(QByteArray("5 \n\x1a")));
        QCOMPARE(reader.readReal(), 5.0);
        // Blanks left before the end still count as data. A loop that reads reals until atEof()
        // therefore gets one extra 0 from a file like this.
        QVERIFY(!reader.atEof());
        QCOMPARE(reader.readReal(), 0.0);  // only blanks before the Ctrl-Z
        QVERIFY(reader.atEof());
    }
    {
        // Split in two because d, e and f are hex digits and would be taken into the escape.
        TextReader reader(files_.write(QByteArray("abc\x1a" "def\nghi")));
        QCOMPARE(reader.readRestOfLine(), std::string("abc"));
        QVERIFY(reader.atEof());
        reader.rewind();  // the Ctrl-Z still ends the data after a rewind
        QCOMPARE(reader.readLine(), std::string("abc"));
        QVERIFY(reader.atEof());
    }
}

// A token holds at most 255 characters. Of the 300 digits the first read takes 255, and the second
// goes on with the other 45 though no blank lies between them.
void TestTextReader::longTokenIsSplit() {
    const QByteArray digits(300, '1');
    TextReader reader(files_.write(digits + " 9"));
    const double first = reader.readReal();
    const double second = reader.readReal();
    QCOMPARE(first, std::strtod(std::string(255, '1').c_str(), nullptr));
    QCOMPARE(second, std::strtod(std::string(45, '1').c_str(), nullptr));
    QCOMPARE(reader.readReal(), 9.0);

    // A token of exactly 255 characters must leave no empty remainder: the next read has to give
    // 4.
    TextReader exact(files_.write(QByteArray(255, '7') + "\n4"));
    QCOMPARE(exact.readReal(), std::strtod(std::string(255, '7').c_str(), nullptr));
    QCOMPARE(exact.readReal(), 4.0);
}

// Tokens and lines that straddle the reader's internal buffer must come out
// whole; the file is made long enough to need several refills.
void TestTextReader::tokenAcrossBufferRefill() {
    QByteArray bytes;
    QList<double> expected;
    int i = 0;
    while (bytes.size() < 3 * 1024 * 1024) {
        const double v = (i % 2 ? -1 : 1) * (i * 0.001 + 12345.6789);
        bytes += QByteArray::number(v, 'g', 12);
        // Mixes the three line ends with blanks: a multiple of 7 gets CR LF, any other multiple of
        // 5 gets CR, the rest a space. Tokens and separators differ in length, so buffer edges can
        // fall at varied places in them.
        bytes += (i % 7 == 0) ? "\r\n" : (i % 5 == 0 ? "\r" : " ");
        // Taken from the printed text and not from v, since 12 digits need not give back the same
        // double.
        expected << QByteArray::number(v, 'g', 12).toDouble();
        ++i;
    }
    TextReader reader(files_.write(bytes));
    for (int k = 0; k < expected.size(); ++k) {
        const double got = reader.readReal();
        // Compared with != because QCOMPARE lets doubles differ slightly; here a single wrong
        // digit must show. The message gives the index of the number that went wrong.
        if (got != expected[k]) QFAIL(qPrintable(QStringLiteral("number %1: %2 != %3").arg(k).arg(got).arg(expected[k])));
    }
    QCOMPARE(reader.readReal(), 0.0);  // the last separator
    QVERIFY(reader.atEof());
}

void TestTextReader::rewindStartsOver() {
    TextReader reader(files_.write("3 (x)\n4\n5\n"));
    reader.readLine();
    reader.readLine();
    QCOMPARE(reader.line(), 3L);
    reader.rewind();
    QCOMPARE(reader.line(), 1L);
    QCOMPARE(reader.readInteger(), 3);
    // The text after the 3 is read afresh too, so the rewind resets the position along with the
    // line count.
    QCOMPARE(reader.readRestOfLine(), std::string(" (x)"));
}

void TestTextReader::unreadableFiles() {
    const std::string missing = (files_.path() + "/nothing-here.asg").toStdString();
    try {
        TextReader reader(missing);
        QFAIL("a missing file was opened");
    } catch (const PelorinError& e) {
        QCOMPARE(e.message(), std::string(kFileNotFound));
        QCOMPARE(e.file(), missing);
    }

    const std::string folder = files_.path().toStdString();
    try {
        TextReader reader(folder);
        QFAIL("a folder was opened as a file");
    } catch (const PelorinError& e) {
        // The "not found" message is kept for files that do not exist; a folder or a locked file
        // has to give another reason.
        QVERIFY(e.message() != kFileNotFound);
        QCOMPARE(e.file(), folder);
    }

    // Root may read a file whatever its mode. QSKIP leaves the function, so this part has to stay
    // last.
    if (geteuid() == 0) QSKIP("permissions do not apply to root");
    const std::string locked = files_.write("1 2 3\n");
    QFile::setPermissions(QString::fromStdString(locked), QFileDevice::Permissions());
    try {
        TextReader reader(locked);
        QFAIL("a file without read permission was opened");
    } catch (const PelorinError& e) {
        QVERIFY(e.message() != kFileNotFound);
        QCOMPARE(e.file(), locked);
    }
}

// Opening or reading any of these would block or never end; each is refused
// at once, by name, before a byte is read.
void TestTextReader::onlyRegularFilesOpen_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("FIFO") << "fifo" << "pipe";
    // The link must be followed before the kind of file is judged, or a link to a FIFO would get
    // through.
    QTest::newRow("link to a FIFO") << "link-fifo" << "pipe";
    QTest::newRow("/dev/zero") << "/dev/zero" << "device";
    QTest::newRow("/dev/full") << "/dev/full" << "device";
    QTest::newRow("link to /dev/zero") << "link-zero" << "device";
}

void TestTextReader::onlyRegularFilesOpen() {
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    const std::string fifo = (files_.path() + "/pipe.asg").toStdString();
    std::string path = kind.toStdString();
    // "fifo" and "link-fifo" both need the pipe made first; the latter then goes on to the link
    // step below. The /dev rows use their own text as the path.
    if (kind.contains("fifo")) {
        // mkfifo fails when the name exists, which is why the pipe is unlinked at the end: the
        // second FIFO row makes it again under the same name.
        QVERIFY(::mkfifo(fifo.c_str(), 0600) == 0);
        path = fifo;
    }
    if (kind.startsWith("link")) {
        const std::string link = (files_.path() + "/" + kind + ".asg").toStdString();
        QVERIFY(::symlink(kind == "link-zero" ? "/dev/zero" : fifo.c_str(), link.c_str()) == 0);
        path = link;
    }
    try {
        TextReader reader(path);
        QFAIL("a file that is not a regular file was opened");
    } catch (const PelorinError& e) {
        QVERIFY2(e.message().find(reason.toStdString()) != std::string::npos, e.what());
        // For a link the error names the link that was asked for, not its target.
        QCOMPARE(e.file(), path);
    }
    ::unlink(fifo.c_str());
}

// A line of up to the cap is read whole; one byte more is refused naming the
// line, instead of being held in memory however long it is.
void TestTextReader::lineLengthIsCapped() {
    const QByteArray full(qsizetype(TextReader::kMaxLineLength), 'x');
    TextReader fits(files_.write("1\n" + full + "\n2"));
    fits.skipLine();
    // The length excludes the line end, so a line of exactly the cap passes, and the next read
    // starts on the line after it.
    QCOMPARE(fits.readLine().size(), TextReader::kMaxLineLength);
    QCOMPARE(fits.readInteger(), 2);

    TextReader tooLong(files_.write("1\n" + full + "y\n2"));
    tooLong.skipLine();
    try {
        // The extra "y" makes the line one byte too long. readLine is checked at the cap above and
        // readRestOfLine beyond it.
        tooLong.readRestOfLine();
        QFAIL("a line beyond the cap was read");
    } catch (const PelorinError& e) {
        QCOMPARE(e.line(), 2L);
        QVERIFY2(e.message().find("line longer than") != std::string::npos, e.what());
    }
    // Skipping such a line costs no memory and is allowed.
    TextReader skipped(files_.write("1\n" + full + "y\n2"));
    skipped.skipLine();
    skipped.skipLine();
    QCOMPARE(skipped.readInteger(), 2);
}

// UTF-16 text without a byte-order mark reads as numbers between NULs; the
// reader notices a NUL wherever the bytes it read hold one.
void TestTextReader::nulBytesAreNoticed_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("held");
    QTest::newRow("8-bit text") << QByteArray("1 2\n3 4\n") << false;
    // The length 8 is given because a QByteArray made from a plain C string would stop at the
    // first NUL. The literal is split so that the 2 does not join \0 as an octal escape.
    QTest::newRow("UTF-16 text") << QByteArray("1\0 \0" "2\0\n\0", 8) << true;
    QTest::newRow("a NUL past the first buffer") << QByteArray(300000, ' ') + QByteArray("\0" "5\n", 3) << true;
    QTest::newRow("a NUL after Ctrl-Z, where the data ends") << QByteArray("1 2\n\x1A\0\0", 7) << false;
}

void TestTextReader::nulBytesAreNoticed() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, held);
    TextReader reader(files_.write(bytes));
    while (!reader.atEof()) reader.readReal();
    // Asked after the loop has read all the data, since the answer covers just the bytes read so
    // far; in the third row the NUL comes after 300000 blanks.
    QCOMPARE(reader.heldNul(), held);
}

// The message of a bad number quotes what was read, so the user sees the
// comma, the byte-order mark or the stray character that made it fail.
void TestTextReader::badNumberShowsItsText_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("integer");
    QTest::addColumn<QString>("shown");  // after "Invalid input: FILE, "
    // The first read takes 2.5 and the second fails. The quote holds the bad token alone, without
    // the blank before it or the 3 after it.
    QTest::newRow("decimal comma") << QByteArray("2.5\n 1,5 3\n") << false << "line 2: \"1,5\"";
    // The three bytes are U+FEFF in UTF-8. It is invisible in print, so the message spells it out
    // as an escape.
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF" "1.5 2\n") << false << "line 1: \"\\uFEFF1.5\"";
    QTest::newRow("byte-order mark before a count") << QByteArray("\xEF\xBB\xBF" "3 x\n") << true
                                                    << "line 1: \"\\uFEFF3\"";
    QTest::newRow("letters in an integer") << QByteArray("\n\n12a\n") << true << "line 3: \"12a\"";
    QTest::newRow("a control character") << QByteArray("1\x7F" "5\n") << false << "line 1: \"1\\x7F5\"";
    // A lone B5 is not valid UTF-8 and is shown as a hex escape; in the next row C2 B5 forms one
    // whole character and stays as it is.
    QTest::newRow("bytes that are not UTF-8") << QByteArray("4\xB5m\n") << false << "line 1: \"4\\xB5m\"";
    QTest::newRow("UTF-8 shown as it is") << QByteArray("5\xC2\xB5m\n") << false << "line 1: \"5\xC2\xB5m\"";
    QTest::newRow("cut to 40 characters") << QByteArray(50, 'x') << false
                                          << "line 1: \"" + QString(40, u'x') + "...\"";
    // The limit itself: 40 characters fit, and the dots appear only when something was cut off.
    QTest::newRow("40 characters are not cut") << QByteArray(40, 'y') << false
                                               << "line 1: \"" + QString(40, u'y') + "\"";
}

void TestTextReader::badNumberShowsItsText() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, integer);
    QFETCH(QString, shown);
    const std::string path = files_.write(bytes);
    TextReader reader(path);
    try {
        for (int i = 0; i < 3; ++i) integer ? reader.readInteger() : reader.readReal();
        QFAIL("the reads succeeded");
    } catch (const PelorinError& e) {
        QCOMPARE(e.message(), std::string(kInvalidInput));
        // message() holds the bare reason, while what() adds the path, the line and the quoted
        // text, so the quote has to be checked here.
        QCOMPARE(QString::fromStdString(e.what()),
                 QString::fromStdString(std::string(kInvalidInput) + ": " + path + ", ") + shown);
    }
}

// Runs with a QCoreApplication, so this test needs no display. The .moc file is included below
// because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestTextReader)
#include "tst_textreader.moc"
