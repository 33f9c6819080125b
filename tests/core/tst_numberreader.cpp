#include "core/NumberText.h"
#include "core/PelorinError.h"
#include "core/TextReader.h"
#include "tests/support/TestSupport.h"

#include <QtTest>

#include <bit>
#include <charconv>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

using namespace pelorin;
using namespace pelorin::test;

namespace {

// What the standard library makes of a token of the common form, sign
// included; the reader must give the very same double.
double FromChars(const std::string& token) {
    std::string_view t = token;
    bool negative = false;
    if (!t.empty() && (t.front() == '+' || t.front() == '-')) {
        negative = t.front() == '-';
        t.remove_prefix(1);
    }
    double v = 0.0;
    const auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), v, std::chars_format::fixed);
    if (ec != std::errc() || ptr != t.data() + t.size()) throw std::runtime_error("bad token " + token);
    return negative ? -v : v;
}

std::string RandomDecimal(std::mt19937_64& rng) {
    std::uniform_int_distribution<int> pick(0, 99);
    std::string t;
    const int sign = pick(rng);
    if (sign < 30) t += '-';
    else if (sign < 33) t += '+';
    // Mostly the shapes of measured values, now and then long mantissas up
    // to and past the 19 digits and 2^53 that the direct conversion takes.
    const int shape = pick(rng);
    const int total = shape < 70 ? 1 + pick(rng) % 8 : 1 + pick(rng) % 22;
    const int intDigits = pick(rng) % (total + 1);
    const int fracDigits = total - intDigits;
    for (int i = 0; i < intDigits; ++i) t += static_cast<char>('0' + (i == 0 && pick(rng) < 80 ? 1 + pick(rng) % 9 : pick(rng) % 10));
    if (fracDigits > 0 || pick(rng) < 5) {
        t += '.';
        for (int i = 0; i < fracDigits; ++i) t += static_cast<char>('0' + pick(rng) % 10);
    }
    if (intDigits == 0 && fracDigits == 0) t += '0';
    return t;
}

const char* RandomBlanks(std::mt19937_64& rng) {
    static const char* const kBlanks[] = {" ", " ", " ", "  ", "\t", "\n", "\r\n", "\r", " \n ", "\x01"};
    return kBlanks[rng() % (sizeof kBlanks / sizeof *kBlanks)];
}

}  // namespace

class TestNumberReader : public QObject {
    Q_OBJECT

private slots:
    void sameDoubleAsFromChars_data();
    void sameDoubleAsFromChars();
    void randomizedAgainstFromChars();
    void tokensAroundTheBufferEnd_data();
    void tokensAroundTheBufferEnd();
    void mixedTokensFollowTheFullRules();
    void seekResumesWhereOffsetWas();
};

void TestNumberReader::sameDoubleAsFromChars_data() {
    QTest::addColumn<QByteArray>("token");
    // Rounding cases, the largest direct mantissas, and the first beyond them.
    for (const char* t : {"0", "-0", "+0", "0.1", "0.2", "0.3", "-4.1234", "1.", ".5", "-.5", "+7", "5e-324x",
                          "9007199254740991", "9007199254740992", "9007199254740993", "900719925474099.35",
                          "0.9007199254740993", "1234567890123456789", "12345678901234567890", "0.0000000000000000001",
                          "0.00000000000000000001", "179769313486231570", "2.2250738585072014", "0.30000000000000004",
                          "-999.99999999999999", "1.7976931348623157", "4.35", "0.000001", "99999999999999999.5"}) {
        QTest::newRow(t) << QByteArray(t);
    }
}

void TestNumberReader::sameDoubleAsFromChars() {
    QFETCH(QByteArray, token);
    QTemporaryDir dir;
    // Once at the end of the data, once followed by a blank and more.
    for (const QByteArray& text : {token, token + " 1\n"}) {
        TextReader reader(WriteFile(dir, "t.txt", text));
        const std::optional<double> expected = ParseRealToken(token.toStdString());
        if (!expected) {
            QVERIFY(ExpectError([&] { reader.readReal(); }, kInvalidInput));
            continue;
        }
        const double v = reader.readReal();
        QCOMPARE(std::bit_cast<std::uint64_t>(v), std::bit_cast<std::uint64_t>(*expected));
        if (token.indexOf('e') < 0)
            QCOMPARE(std::bit_cast<std::uint64_t>(v), std::bit_cast<std::uint64_t>(FromChars(token.toStdString())));
    }
}

// The direct conversion reads a token straight from the buffer when the
// token and its blank are there or the data ends: tokens whose digit runs end
// just before, at and after 8, 16 and 19 digits, with and without a point,
// each placed at every distance from the end of the reader's first buffer
// (256 KiB) and again as the last bytes of the file, where nothing may be
// read past the data.
void TestNumberReader::tokensAroundTheBufferEnd_data() {
    QTest::addColumn<QByteArray>("token");
    for (const char* t : {"1234567", "12345678", "123456789", "-1234567.", "1234567.8", "12345678.9", "0.1234567",
                          "0.12345678", "-0.123456789", ".12345678", "+.1234567", "1234567812345678",
                          "12345678123456781", "1234567890123456789", "12345678901234567890", "9007199254740993",
                          "+12345678.12345678", "0000000012345678", "00000000000000000000.5", "1234567.8e1",
                          "12345678e1", "1234567.8.9", "5.", ".", "-", "-999"}) {
        QTest::newRow(t) << QByteArray(t);
    }
}

void TestNumberReader::tokensAroundTheBufferEnd() {
    QFETCH(QByteArray, token);
    constexpr int kBuffer = 256 * 1024;
    const std::optional<double> expected = ParseRealToken(token.toStdString());
    QTemporaryDir dir;
    for (int shift = 0; shift < 32; ++shift) {
        // Values of 7 up to kBuffer - shift, then the token twice, the second
        // one ending the file.
        const int filler = kBuffer - shift;
        QByteArray text;
        text.reserve(filler + 2 * token.size() + 1);
        for (int i = 0; i + 1 < filler; i += 2) text += "7 ";
        if (text.size() < filler) text += ' ';
        text += token + '\n' + token;
        TextReader reader(WriteFile(dir, "b.txt", text));
        for (int i = 0; i < filler / 2; ++i)
            if (reader.readReal() != 7.0) QFAIL(qPrintable(QStringLiteral("shift %1: filler value %2").arg(shift).arg(i)));
        for (int copy = 0; copy < 2; ++copy) {
            if (!expected) {
                QVERIFY(ExpectError([&] { reader.readReal(); }, kInvalidInput));
                continue;
            }
            const double v = reader.readReal();
            if (std::bit_cast<std::uint64_t>(v) != std::bit_cast<std::uint64_t>(*expected) || reader.line() != 1 + copy)
                QFAIL(qPrintable(QStringLiteral("shift %1, copy %2: read %3 on line %4")
                                     .arg(shift)
                                     .arg(copy)
                                     .arg(v, 0, 'g', 17)
                                     .arg(reader.line())));
        }
        QVERIFY(reader.atEof());
    }
}

// Millions of decimals of every length between blanks of every kind, the
// buffer refilled many times: each value bit for bit that of from_chars,
// each line number that of the blanks written.
void TestNumberReader::randomizedAgainstFromChars() {
    std::mt19937_64 rng(20240601);
    constexpr int kValues = 3'000'000;
    std::vector<double> expected;
    std::vector<long> lines;
    expected.reserve(kValues);
    lines.reserve(kValues);
    std::string text;
    text.reserve(kValues * 14);
    long line = 1;
    for (int i = 0; i < kValues; ++i) {
        const std::string token = RandomDecimal(rng);
        expected.push_back(FromChars(token));
        text += token;
        lines.push_back(line);
        const char* blanks = RandomBlanks(rng);
        for (const char* b = blanks; *b; ++b) {
            if (*b == '\n' || (*b == '\r' && b[1] != '\n')) ++line;
        }
        text += blanks;
    }
    QTemporaryDir dir;
    TextReader reader(WriteFile(dir, "r.txt", QByteArray::fromStdString(text)));
    for (int i = 0; i < kValues; ++i) {
        const double v = reader.readReal();
        if (std::bit_cast<std::uint64_t>(v) != std::bit_cast<std::uint64_t>(expected[i]) || reader.line() != lines[i])
            QFAIL(qPrintable(QStringLiteral("value %1 on line %2: read %3 on line %4")
                                 .arg(i)
                                 .arg(lines[i])
                                 .arg(v, 0, 'g', 17)
                                 .arg(reader.line())));
    }
}

// Exponents, long tokens, signs alone and blanks at the end between plain
// decimals: every read gives what the full rules give token by token.
void TestNumberReader::mixedTokensFollowTheFullRules() {
    std::mt19937_64 rng(7);
    const std::vector<std::string> odd = {"1e5", "-2.5E-3", "0x10", std::string(300, '7'), "1.5x",
                                          "00000000000000000000000001.25", "+", "1e400"};
    std::string text;
    std::vector<std::string> tokens;
    for (int i = 0; i < 200'000; ++i) {
        const std::string token = rng() % 10 == 0 ? odd[rng() % odd.size()] : RandomDecimal(rng);
        text += token;
        text += RandomBlanks(rng);
        // The reader splits runs longer than 255 characters.
        for (std::size_t at = 0; at < token.size(); at += 255) tokens.push_back(token.substr(at, 255));
    }
    QTemporaryDir dir;
    TextReader reader(WriteFile(dir, "m.txt", QByteArray::fromStdString(text)));
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const std::optional<double> want = ParseRealToken(tokens[i]);
        if (!want) {
            // A failed read has taken its token; the next read goes on after it.
            QVERIFY(ExpectError([&] { reader.readReal(); }, kInvalidInput));
            continue;
        }
        QCOMPARE(std::bit_cast<std::uint64_t>(reader.readReal()), std::bit_cast<std::uint64_t>(*want));
    }
    QVERIFY(reader.atEof() || reader.readReal() == 0.0);
}

void TestNumberReader::seekResumesWhereOffsetWas() {
    std::mt19937_64 rng(3);
    std::string text;
    for (int i = 0; i < 400'000; ++i) {
        text += RandomDecimal(rng);
        text += RandomBlanks(rng);
    }
    QTemporaryDir dir;
    const std::string path = WriteFile(dir, "s.txt", QByteArray::fromStdString(text));
    TextReader reader(path), other(path);
    struct Place {
        std::uint64_t offset;
        long line;
        double value;
        long lineAfter;
    };
    std::vector<Place> places;
    for (int i = 0; i < 400'000; ++i) {
        const std::uint64_t offset = reader.offset();
        const long line = reader.line();
        const double v = reader.readReal();
        if (i % 997 == 0) {
            other.seek(offset, line);
            QCOMPARE(std::bit_cast<std::uint64_t>(other.readReal()), std::bit_cast<std::uint64_t>(v));
            QCOMPARE(other.line(), reader.line());
        }
        if (i % 97 == 0) places.push_back({offset, line, v, reader.line()});
    }
    // Jumps back and forth, near (inside what is buffered) and far.
    std::size_t i = 0;
    for (int k = 0; k < 20'000; ++k) {
        if (k % 50 == 0) i = rng() % places.size();
        else i = std::min(places.size() - 1, i + rng() % 5 - std::min<std::size_t>(i, 2));
        const Place& p = places[i];
        other.seek(p.offset, p.line);
        QCOMPARE(std::bit_cast<std::uint64_t>(other.readReal()), std::bit_cast<std::uint64_t>(p.value));
        QCOMPARE(other.line(), p.lineAfter);
    }
}

QTEST_APPLESS_MAIN(TestNumberReader)
#include "tst_numberreader.moc"
