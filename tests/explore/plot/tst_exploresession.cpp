// The Explore session file: every setting read back exactly, a damaged or
// foreign file refused with what is wrong, and the data files found beside
// the session first, a changed one named, a missing one refused with the
// places looked at.
#include "explore/plot/ExploreSession.h"

#include "core/PelorinError.h"
#include "tests/support/TestSupport.h"

#include <QtTest>


#include <sys/stat.h>
#include <unistd.h>

using namespace pelorin;

namespace {

// 64 hexadecimal digits, the length of a SHA-256 digest. It has the right form but belongs to no
// file, which is enough where a session is only written and parsed.
constexpr const char* kDigest = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

// The values are picked to be hard to write and read back: a name with a blank, one with a letter
// outside ASCII, a size of 0, numbers near the ends of the double range, and a window position
// left of the screen origin.
ExploreSession FullSession() {
    ExploreSession s;
    s.inputs = {{"data/site one.asg", 1234, kDigest}, {"/abs/ölfile.nc", 0, kDigest}};
    s.window = {12000.5, -50, 0.1, 1.0 / 3};
    s.colorMap = ColorMapKind::Diverging;
    s.sharedRange = false;
    s.logScale = true;
    // The next double after 2. It needs 17 significant digits; written with fewer it would come
    // back as 2 and the comparison would fail.
    s.center = 2.0000000000000004;
    // One limit set and one absent in the same pair, so the absent one must keep its place.
    s.low = {std::optional<double>(-1e-300), std::nullopt};
    s.high = {std::optional<double>(7.25), std::optional<double>(1e300)};
    s.missingColor = 0xFF12AB3Cu;
    s.point = std::pair{11000.125, 0.2};
    s.profilePins = {11000, 10500.5};
    s.seriesPins = {0.15};
    s.statistics = false;
    s.paneSizes = {900, 300, 600, 200};
    s.geometry = std::array<int, 4>{-20, 30, 1300, 900};
    return s;
}

// A session text with one key replaced (or removed where `value` is empty).
QByteArray WithKey(const char* key, const QByteArray& value) {
    // Starts from a complete valid text, so the changed key is the only reason for a refusal.
    QByteArray text = QByteArray::fromStdString(ExploreSessionJson(FullSession()));
    // Relies on the writer putting exactly one blank after the colon.
    const QByteArray quoted = QByteArray("\"") + key + "\": ";
    const qsizetype at = text.indexOf(quoted);
    // An unknown key gives an empty text. That is refused as "not a session", so a row that
    // expects another message fails instead of passing by accident.
    if (at < 0) return {};
    // The value runs to the end of its line (nested values are written
    // over several lines; those keys are matched by their closing bracket).
    qsizetype end = text.indexOf('\n', at);
    const char open = text[at + quoted.size()];
    if (open == '[' || open == '{') {
        const char close = open == '[' ? ']' : '}';
        int depth = 0;
        // Counts only brackets of the kind that opened the value, and would count those inside
        // strings too, so the names in FullSession must not contain any.
        for (end = at + quoted.size(); end < text.size(); ++end) {
            if (text[end] == open) ++depth;
            if (text[end] == close && --depth == 0) break;
        }
        ++end;
        if (end < text.size() && text[end] == ',') ++end;
    }
    // The cut piece includes the comma after the value, if there was one; it is put back with a
    // new value so that the next key still follows correctly.
    const bool comma = text.mid(at, end - at).trimmed().endsWith(',');
    // The value goes in as raw JSON, so a text must bring its own quotes. For the key "log" and
    // the value 1, the line becomes "log": 1 with its comma.
    text.replace(at, end - at, value.isEmpty() ? QByteArray() : quoted + value + (comma ? "," : ""));
    return text;
}

}  // namespace

class TestExploreSession : public QObject {
    Q_OBJECT

private slots:
    void everySettingReadBackExactly();
    void damagedFilesRefused_data();
    void damagedFilesRefused();
    void fileReadingRefusesWhatIsNoSession();
    void dataFilesFoundBesideTheSessionFirst();
    void changedAndMissingDataFiles();
};

// Goes from object to text and back, then to text again. The second text must equal the first, so
// saving a session that was just read changes nothing.
void TestExploreSession::everySettingReadBackExactly() {
    const ExploreSession full = FullSession();
    const std::string json = ExploreSessionJson(full);
    const ExploreSession back = ParseExploreSession(json, "s.pelorin");
    QVERIFY(back == full);
    QCOMPARE(ExploreSessionJson(back), json);

    // A session of defaults: no point, no pins, no geometry.
    ExploreSession plain;
    plain.inputs = {{"a.asg", 3, kDigest}};
    plain.window = {10, 0, 0, 5};
    plain.geometry.reset();
    QVERIFY(ParseExploreSession(ExploreSessionJson(plain), "p.pelorin") == plain);
}

// The second column is a part of the message that must appear, so a row fails if the text is
// refused for some other reason.
void TestExploreSession::damagedFilesRefused_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("says");

    QTest::newRow("empty") << QByteArray() << "not a session";
    QTest::newRow("not JSON") << QByteArray("pelorin-session 1\nsite1.asg\n") << "not a session";
    QTest::newRow("a list") << QByteArray("[1, 2]") << "not a session";
    QTest::newRow("no format") << WithKey("pelorin-session", {}) << "\"pelorin-session\" is missing";
    // The number is valid JSON; it is refused for naming a format other than the one written.
    QTest::newRow("a later format") << WithKey("pelorin-session", "2") << "format";
    QTest::newRow("no data") << WithKey("data", {}) << "\"data\" is missing";
    QTest::newRow("no data files") << WithKey("data", "[]") << "one or two data files";
    QTest::newRow("three data files")
        << WithKey("data", QByteArray("[") +
                               QByteArray(R"({"name":"a","size":1,"sha256":")") + kDigest + "\"}," +
                               QByteArray(R"({"name":"b","size":1,"sha256":")") + kDigest + "\"}," +
                               QByteArray(R"({"name":"c","size":1,"sha256":")") + kDigest + "\"}]")
        << "one or two data files";
    QTest::newRow("a digest too short")
        << WithKey("data", R"([{"name":"a.asg","size":1,"sha256":"0123"}])") << "SHA-256 of a.asg";
    QTest::newRow("a negative size")
        << WithKey("data", QByteArray(R"([{"name":"a.asg","size":-4,"sha256":")") + kDigest + "\"}]")
        << "size of a.asg";
    QTest::newRow("a name that is no text")
        << WithKey("data", QByteArray(R"([{"name":7,"size":1,"sha256":")") + kDigest + "\"}]") << "name";
    // The older year must be the larger number, as years count back from the present; here 1 is
    // below 5.
    QTest::newRow("a window reversed")
        << WithKey("window", R"({"older":1,"younger":5,"top":0,"bottom":1})") << "reversed";
    QTest::newRow("a window of texts")
        << WithKey("window", R"({"older":"9","younger":5,"top":0,"bottom":1})") << "older year";
    QTest::newRow("an unknown colour map") << WithKey("colormap", "\"rainbow\"") << "names no colour map";
    QTest::newRow("a flag that is a number") << WithKey("log", "1") << "\"log\"";
    QTest::newRow("a colour without #") << WithKey("missingColor", "\"808080\"") << "#rrggbb";
    QTest::newRow("a point of one number") << WithKey("point", "[5]") << "\"point\"";
    // One more than the 8 pins allowed.
    QTest::newRow("nine pins") << WithKey("profilePins", "[1,2,3,4,5,6,7,8,9]") << "at most 8";
    QTest::newRow("a geometry of no size") << WithKey("geometry", "[0,0,0,100]") << "\"geometry\"";
    // 1e12 is a valid JSON number but does not fit the int that the geometry is stored in.
    QTest::newRow("a huge geometry") << WithKey("geometry", "[0,0,1e12,100]") << "\"geometry\"";
    QTest::newRow("limits not a pair") << WithKey("low", "[1]") << "\"low\"";
    QTest::newRow("three pane sizes") << WithKey("paneSizes", "[1,2,3]") << "\"paneSizes\"";
    QTest::newRow("a negative pane size") << WithKey("paneSizes", "[1,2,3,-4]") << "\"paneSizes\"";
}

void TestExploreSession::damagedFilesRefused() {
    QFETCH(QByteArray, text);
    QFETCH(QString, says);
    try {
        // The length is passed along, so the parser does not depend on a terminating zero.
        ParseExploreSession(std::string_view(text.constData(), static_cast<std::size_t>(text.size())), "bad.pelorin");
        QFAIL("the session was read");
    } catch (const PelorinError& e) {
        QVERIFY2(QString::fromStdString(e.message()).contains(says), e.what());
        // The error must carry the file name given to the parser, since the text itself does not
        // contain it.
        QCOMPARE(e.file(), std::string("bad.pelorin"));
    }
}

void TestExploreSession::fileReadingRefusesWhatIsNoSession() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const std::string saved = test::PathIn(dir, QStringLiteral("s.pelorin"));
    WriteExploreSession(FullSession(), saved);
    QVERIFY(ReadExploreSession(saved) == FullSession());

    // A folder, a pipe and a file larger than any session are not read.
    const std::string fifo = test::PathIn(dir, QStringLiteral("pipe.pelorin"));
    // Opening a pipe for reading normally waits until someone writes to it. Nobody does here, so
    // reading must refuse it beforehand or the test would hang.
    QCOMPARE(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string large = test::PathIn(dir, QStringLiteral("large.pelorin"));
    // Ten bytes over the limit.
    test::WriteAll(large, QByteArray(static_cast<qsizetype>(kLargestSessionFile) + 10, ' '));
    for (const std::string& path : {dir.path().toStdString(), fifo, large, test::PathIn(dir, QStringLiteral("none"))}) {
        bool refused = false;
        try {
            ReadExploreSession(path);
        } catch (const PelorinError& e) {
            // An error counts only if it names the path that was asked for; the fourth path does
            // not exist at all.
            refused = e.file() == path;
        }
        QVERIFY2(refused, path.c_str());
    }
}

// The name data/a.asg exists both beside the session and in the current folder, with different
// contents, while b.asg exists only in the current folder. The first must come from the session's
// folder, the second from the fallback.
void TestExploreSession::dataFilesFoundBesideTheSessionFirst() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("saved/data")));
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("cwd/data")));
    test::WriteAll(dir.filePath(QStringLiteral("saved/data/a.asg")), "beside the session");
    test::WriteAll(dir.filePath(QStringLiteral("cwd/data/a.asg")), "in the current folder");
    test::WriteAll(dir.filePath(QStringLiteral("cwd/b.asg")), "only here");

    ExploreSession s;
    s.window = {10, 0, 0, 5};
    s.inputs = {DescribeInput(test::PathIn(dir, QStringLiteral("saved/data/a.asg"))),
                DescribeInput(test::PathIn(dir, QStringLiteral("cwd/b.asg")))};
    // DescribeInput needed the full paths to read the files. The names are then made relative, so
    // that they have to be searched for.
    s.inputs[0].name = "data/a.asg";
    s.inputs[1].name = "b.asg";
    const QString before = QDir::currentPath();
    QDir::setCurrent(dir.filePath(QStringLiteral("cwd")));
    const std::string session = test::PathIn(dir, QStringLiteral("saved/s.pelorin"));
    const SessionInputs found = LocateSessionInputs(s, session);
    // The current folder belongs to the whole process, so it is put back before a failing
    // comparison can leave the function.
    QDir::setCurrent(before);
    QCOMPARE(found.paths.size(), std::size_t(2));
    QCOMPARE(found.paths[0], test::PathIn(dir, QStringLiteral("saved/data/a.asg")));
    // A file found through the current folder keeps its name as written in the session and is not
    // made absolute.
    QCOMPARE(found.paths[1], std::string("b.asg"));
    // The sizes and digests were taken from the expected files, so picking the other a.asg would
    // have given a warning.
    QVERIFY(found.warnings.empty());
}

void TestExploreSession::changedAndMissingDataFiles() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const std::string data = test::PathIn(dir, QStringLiteral("a.asg"));
    test::WriteAll(data, "1 2 3\n");
    ExploreSession s;
    s.window = {10, 0, 0, 5};
    // Records size and digest before the file is overwritten below.
    s.inputs = {DescribeInput(data)};
    const std::string session = test::PathIn(dir, QStringLiteral("s.pelorin"));

    // Same size, other bytes; then another size.
    for (const QByteArray& now : {QByteArray("1 2 4\n"), QByteArray("1 2 3 4\n")}) {
        test::WriteAll(data, now);
        const SessionInputs found = LocateSessionInputs(s, session);
        // A changed file is still located; it brings a warning that names it, not a refusal.
        QCOMPARE(found.warnings.size(), std::size_t(1));
        QVERIFY2(QString::fromStdString(found.warnings[0]).contains(QString::fromStdString(data)),
                 found.warnings[0].c_str());
    }

    s.inputs[0].name = "gone.asg";
    try {
        LocateSessionInputs(s, session);
        QFAIL("a missing data file was not refused");
    } catch (const PelorinError& e) {
        const QString text = QString::fromStdString(e.message());
        // The message must give both the name from the session and the full path that was tried.
        QVERIFY2(text.contains(QStringLiteral("gone.asg")) && text.contains(dir.filePath(QStringLiteral("gone.asg"))),
                 e.what());
        QVERIFY(e.kind() == PelorinError::Kind::Refused);
    }

    // A folder where the data file was.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder.asg")));
    s.inputs[0].name = "folder.asg";
    // The name does exist, so the message must tell a folder apart from a missing file.
    QVERIFY(test::ExpectError([&] { LocateSessionInputs(s, session); }, "The data file folder.asg of the session is not a regular file"));
}

// Creates an application object without a display, as nothing here opens a window.
QTEST_GUILESS_MAIN(TestExploreSession)
#include "tst_exploresession.moc"
