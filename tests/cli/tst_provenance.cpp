// Every figure and plot says how it was made: the record read back by
// readers that are not the program's (libpng's text chunks, poppler's
// pdfinfo, an XML parser), made again byte for byte by --remake, refused
// when an input has changed, and the same bytes when made twice with
// SOURCE_DATE_EPOCH.

#include "tests/cli/RenderProcess.h"

#include "core/Provenance.h"

#include <QCryptographicHash>
#include <QImage>
#include <QStandardPaths>
#include <QXmlStreamReader>
#include <QtTest>

#include <memory>

namespace {

// Read only as the source of init()'s copy, so a test may change, delete or write files without
// touching the fixtures.
const QString kSets = QStringLiteral(PELORIN_FIXTURES "/cli/sets");

// A file that can't be opened gives an empty array, just as an empty file does; a caller that must
// tell the two apart has to check for the file itself.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The names of the files the run printed in `folder` (as given to --out,
// relative to the run's folder), sorted; a table's lines are left out.
QStringList Written(const RenderRun& run, const QString& folder) {
    // The list comes from what the run printed, not from the folder, so files left there by an
    // earlier run don't count. The slash keeps a folder whose name merely starts the same from
    // matching: for "out", the line "out/wide_.svg" gives "wide_.svg". Sorting makes two runs
    // comparable whatever order they printed in.
    QStringList files;
    for (const QString& line : run.lines)
        if (line.startsWith(folder + u'/')) files << line.mid(folder.size() + 1);
    files.sort();
    return files;
}

// The record as an independent reader finds it in each kind of file.
QByteArray RecordOf(const QString& path) {
    // Where a check fails, the result is empty or a short text saying what was wrong, such as "no
    // pdfinfo" or the label of the field at fault. The caller parses the result as JSON and prints
    // it when that fails, so the text becomes the test's message.
    const QByteArray bytes = ReadAll(path);
    if (path.endsWith(".png")) {
        // libpng reads tEXt and iTXt, and drops a chunk whose CRC is wrong.
        const QImage image(path);
        if (!image.text(QStringLiteral("Software")).startsWith(u"pelorin-render") ||
            !image.text(QStringLiteral("Source")).startsWith(u"pelorin-render"))
            return {};
        return image.text(QString::fromLatin1(pelorin::kProvenanceKey)).toUtf8();
    }
    if (path.endsWith(".svg")) {
        // The loop goes on to the end of the document after the record is found, so an error
        // further down is noticed too and replaces the record. The reader undoes the XML escaping,
        // and name() leaves out any namespace prefix.
        QXmlStreamReader xml(bytes);
        QByteArray record;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == u"metadata") record = xml.readElementText().toUtf8();
        }
        return xml.hasError() ? QByteArray("not XML: ") + xml.errorString().toUtf8() : record;
    }
    if (path.endsWith(".pdf")) {
        const QString pdfinfo = QStandardPaths::findExecutable(QStringLiteral("pdfinfo"));
        if (pdfinfo.isEmpty()) return "no pdfinfo";
        QProcess info;
        info.start(pdfinfo, {path});
        info.waitForFinished(60000);
        const QString fields = QString::fromUtf8(info.readAllStandardOutput());
        // The fields are checked before the embedded record. Each slice runs from the label to the
        // end of its line, so the program's name in one field can't make up for its absence from
        // another.
        for (const char* field : {"Creator:", "Producer:", "Subject:"}) {
            const qsizetype at = fields.indexOf(QString::fromLatin1(field));
            if (at < 0 || !fields.mid(at, fields.indexOf(u'\n', at) - at).contains(u"pelorin")) return field;
        }
        // A second call is needed because the document's XMP metadata, where the record sits, is
        // printed only with -meta. The element is found by its local name, whatever its prefix.
        QProcess meta;
        meta.start(pdfinfo, {"-meta", path});
        meta.waitForFinished(60000);
        QXmlStreamReader xml(meta.readAllStandardOutput());
        QByteArray record;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == u"provenance") record = xml.readElementText().toUtf8();
        }
        return record;
    }
    if (path.endsWith(".nc")) {
        // ncdump prints the history line, and the record as one CDL string.
        QProcess dump;
        // With -h only the header is printed, which holds the global attributes; the data would
        // only make the text longer. The test skips its NetCDF row beforehand when ncdump isn't
        // installed.
        dump.start(QStringLiteral("ncdump"), {QStringLiteral("-h"), path});
        dump.waitForFinished(60000);
        const QString cdl = QString::fromUtf8(dump.readAllStandardOutput());
        static const QRegularExpression history(QStringLiteral(R"(:history = "\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ: pelorin-render --)"));
        if (!cdl.contains(history)) return "no history line";
        const QString key = QStringLiteral(":pelorin_provenance = \"");
        const qsizetype at = cdl.indexOf(key);
        if (at < 0) return "no pelorin_provenance";
        QByteArray record;
        for (qsizetype i = at + key.size(); i < cdl.size() && cdl[i] != u'"'; ++i) {
            if (cdl[i] != u'\\' || i + 1 == cdl.size()) {
                record += QString(cdl[i]).toUtf8();
                continue;
            }
            const QChar c = cdl[++i];
            record += c == u'n' ? '\n' : c == u't' ? '\t' : char(c.toLatin1());
        }
        return record;
    }
    return {};
}

}  // namespace

// Qt Test calls init() and cleanup() around every test function, and around every row of its data,
// so no row sees the files or the environment of another. Most runs happen inside this process and
// share its environment; only the rows marked for two processes start the real command.
class TestProvenanceRecords : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void recordsAreReadByOtherReadersAndRemade_data();
    void recordsAreReadByOtherReadersAndRemade();
    void changedOrMissingInputsAreRefused_data();
    void changedOrMissingInputsAreRefused();
    void sourceDateEpochMakesTheSameBytes_data();
    void sourceDateEpochMakesTheSameBytes();
    void outputsWithoutARecordSaySo();
    void recordFilesBesideClassicPictures();

private:
    // Owns the folder on disk: replacing or destroying the object removes the folder with
    // everything the runs wrote into it.
    std::unique_ptr<QTemporaryDir> dir_;
    QString work_;  // a copy of the data sets: the runs' current folder
};

// When a check fails here, Qt Test doesn't run the test function, so the tests may rely on work_
// holding the data sets.
void TestProvenanceRecords::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    work_ = dir_->filePath("work");
    QVERIFY(CopyFixtureFolder(kSets, work_));
}

// Done here and not at the end of the test that sets the variable, because a failed QVERIFY
// returns at once and would leave the fixed time in force for the tests after it.
void TestProvenanceRecords::cleanup() { qunsetenv("SOURCE_DATE_EPOCH"); }

// Every kind of figure and plot: its record names the command and every
// input, and --remake writes the same bytes again into another folder.
void TestProvenanceRecords::recordsAreReadByOtherReadersAndRemade_data() {
    // "file" is the one output whose record is read; the byte comparison after the remake covers
    // all files the run printed.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("file");
    QTest::newRow("pdf figures") << QStringList{"--format", "pdf", "--legend", "classes.leg", "wide.asg", "plain.kvr"}
                                 << "wide_1.pdf";
    QTest::newRow("svg figures") << QStringList{"--format", "svg", "wide.asg"} << "wide_.svg";
    QTest::newRow("png figures") << QStringList{"--format", "png", "--scale", "2", "wide.asg"} << "wide_.png";
    QTest::newRow("figure page") << QStringList{"--format", "pdf", "--figure", "wide.asg", "narrow.asg"}
                                 << "wide_figure.pdf";
    QTest::newRow("bmp figures, record beside")
        << QStringList{"--format", "bmp", "--scale", "2", "--provenance-file", "wide.asg"} << "wide_.bmp.provenance.json";
    QTest::newRow("map plot png") << QStringList{"--format", "png", "--plot", "map", "wide.asg", "narrow.asg"} << "wide_map.png";
    QTest::newRow("difference plot svg") << QStringList{"--format", "svg", "--plot", "difference", "wide.asg", "narrow.asg"}
                                         << "wide_difference.svg";
    QTest::newRow("profile plot pdf") << QStringList{"--format", "pdf", "--plot", "profile", "--profile", "20", "wide.asg"}
                                      << "wide_profile.pdf";
    QTest::newRow("series plot png") << QStringList{"--format", "png", "--plot", "series", "--series", "100", "wide.asg"}
                                     << "wide_series.png";
    QTest::newRow("netcdf export") << QStringList{"--export", "first/both.nc", "--time-window", "3:1", "wide.asg",
                                                  "narrow.asg"}
                                   << "both.nc";
    QTest::newRow("csv export, record beside")
        << QStringList{"--provenance-file", "--export", "first/wide.csv", "wide.asg"} << "wide.csv.provenance.json";
}

void TestProvenanceRecords::recordsAreReadByOtherReadersAndRemade() {
    QFETCH(QStringList, args);
    QFETCH(QString, file);
    if (file.endsWith(".nc") && QStandardPaths::findExecutable(QStringLiteral("ncdump")).isEmpty())
        QSKIP("ncdump is missing (Debian package netcdf-bin)");
    QVERIFY(QDir(work_).mkpath("first"));  // an export is written where it is named
    const RenderRun made = RunRenderInProcess(QStringList{"--out", "first"} + args, work_);
    QVERIFY2(made.exitCode == 0, qPrintable(made.err));
    const QString path = QDir(work_).filePath("first/" + file);
    QVERIFY2(QFile::exists(path), qPrintable(made.lines.join(u' ')));

    // A file written by --provenance-file is the record itself; from the other kinds it has to be
    // taken out first.
    const QByteArray json = file.endsWith(".json") ? ReadAll(path) : RecordOf(path);
    const std::optional<pelorin::ProvenanceRecord> record = pelorin::ParseProvenanceJson(json.toStdString());
    QVERIFY2(record, json.constData());
    QCOMPARE(record->program, std::string("pelorin-render"));
    // The record also holds the "--out first" put before the row's arguments, hence the 2. For
    // "--format svg wide.asg" it holds five arguments, and args[0] is compared with arguments[2].
    // The size is checked first so that the loop can't index past the end.
    QCOMPARE(record->arguments.size(), std::size_t(args.size() + 2));
    for (qsizetype i = 0; i < args.size(); ++i) QCOMPARE(record->arguments[std::size_t(i + 2)], args[i].toStdString());
    // Size and digest are worked out again from the file on disk, with Qt's SHA-256, so the record
    // isn't checked against itself. Names are resolved against the folder the run started in.
    for (const pelorin::ProvenanceInput& input : record->inputs) {
        const QByteArray bytes = ReadAll(QDir(work_).filePath(QString::fromStdString(input.name)));
        QCOMPARE(input.size, std::int64_t(bytes.size()));
        QCOMPARE(QByteArray::fromStdString(input.sha256), QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    }
    // The loop above shows that the inputs listed are right, this one that no operand is missing
    // from the list. Operands are told by their suffix, so "classes.leg" must be listed while
    // "first/wide.csv", an output, is passed over.
    for (const QString& operand : args)
        if (operand.endsWith(".asg") || operand.endsWith(".kvr") || operand.endsWith(".leg")) {
            bool named = false;
            for (const pelorin::ProvenanceInput& input : record->inputs) named = named || input.name == operand.toStdString();
            QVERIFY2(named, qPrintable(operand));
        }

    // --provenance prints the same record.
    const RenderRun shown = RunRenderInProcess({"--provenance", path}, work_);
    QCOMPARE(shown.exitCode, 0);
    // The run's lines come without their line ends, which are put back before parsing. Since the
    // record was found to be present above, output that doesn't parse can't compare equal to it.
    QVERIFY(pelorin::ParseProvenanceJson((shown.lines.join(u'\n') + u'\n').toStdString()) == record);

    // Remade elsewhere, later: every file of the run the same, byte for byte.
    QTest::qWait(1100);
    // The clock has moved on by more than a second, so files that hold the time can match only if
    // the remake takes it from the record.
    const RenderRun remade = RunRenderInProcess({"--remake", path, "--out", "again"}, work_);
    QVERIFY2(remade.exitCode == 0, qPrintable(remade.err));
    const QStringList first = Written(made, "first");
    QCOMPARE(Written(remade, "again"), first);
    for (const QString& name : first)
        QVERIFY2(ReadAll(QDir(work_).filePath("first/" + name)) == ReadAll(QDir(work_).filePath("again/" + name)),
                 qPrintable(name));
}

void TestProvenanceRecords::changedOrMissingInputsAreRefused_data() {
    QTest::addColumn<bool>("remove");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("file");
    // The tests alter or delete narrow.asg, while the file to remake is named after wide.asg: its
    // record has to cover every input of the run, not just the one it is named for.
    const QStringList figures{"--format", "svg", "wide.asg", "narrow.asg"};
    const QStringList exported{"--export", "first/both.nc", "wide.asg", "narrow.asg"};
    QTest::newRow("changed") << false << figures << "wide_1.svg";
    QTest::newRow("missing") << true << figures << "wide_1.svg";
    QTest::newRow("changed, netcdf export") << false << exported << "both.nc";
    QTest::newRow("missing, netcdf export") << true << exported << "both.nc";
}

void TestProvenanceRecords::changedOrMissingInputsAreRefused() {
    QFETCH(bool, remove);
    QFETCH(QStringList, args);
    QFETCH(QString, file);
    QVERIFY(QDir(work_).mkpath("first"));
    const RenderRun made = RunRenderInProcess(QStringList{"--out", "first"} + args, work_);
    QVERIFY2(made.exitCode == 0, qPrintable(made.err));
    const QString narrow = QDir(work_).filePath("narrow.asg");
    if (remove) {
        QVERIFY(QFile::remove(narrow));
    } else {
        // The same size, one value changed: only the digest tells.
        QByteArray bytes = ReadAll(narrow);
        // The check below stops the test when the fixture has no '1', before the -1 could be used
        // as an index.
        const qsizetype at = bytes.lastIndexOf('1');
        QVERIFY(at > 0);
        bytes[at] = '2';
        QFile f(narrow);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    const QString figure = QDir(work_).filePath("first/" + file);
    const RenderRun refused = RunRenderInProcess({"--remake", figure, "--out", "again"}, work_);
    QCOMPARE(refused.exitCode, 2);
    QVERIFY2(refused.err.contains(u"narrow.asg"), qPrintable(refused.err));
    // The refusal has to come before anything is written: not even the output folder may exist.
    QVERIFY(!QDir(work_).exists("again"));
    // A missing input can't be read even with --force, so the forced run is tried only for the
    // changed one.
    if (remove) return;
    const RenderRun forced = RunRenderInProcess({"--remake", figure, "--out", "again", "--force"}, work_);
    QVERIFY2(forced.exitCode == 0, qPrintable(forced.err));
    // A forced run still names the input that differs, and must not name the one that is
    // unchanged.
    QVERIFY2(forced.err.contains(u"narrow.asg") && !forced.err.contains(u"wide.asg"), qPrintable(forced.err));
    QVERIFY(QFile::exists(QDir(work_).filePath("again/" + file)));
}

// The same command, run twice a second apart into the same folder: with
// SOURCE_DATE_EPOCH every file comes out the same (the PDF's own date and
// document identifier included).
// Run as two processes too: Qt's document writers order what they write by
// hash tables, whose seed differs from process to process unless fixed.
void TestProvenanceRecords::sourceDateEpochMakesTheSameBytes_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("twoProcesses");
    QTest::newRow("pdf") << QStringList{"--format", "pdf", "--figure", "wide.asg"} << false;
    QTest::newRow("svg") << QStringList{"--format", "svg", "wide.asg"} << false;
    QTest::newRow("png") << QStringList{"--format", "png", "--scale", "1", "wide.asg"} << false;
    QTest::newRow("plots") << QStringList{"--format", "pdf", "--plot", "map", "--plot", "difference", "wide.asg", "narrow.asg"} << false;
    QTest::newRow("netcdf export") << QStringList{"--export", "out/both.nc", "wide.asg", "narrow.asg"} << false;
    QTest::newRow("pdf plots, two processes")
        << QStringList{"--format", "pdf", "--plot", "map", "--plot", "profile", "--profile", "20", "wide.asg", "narrow.asg"} << true;
    QTest::newRow("svg plots, two processes")
        << QStringList{"--format", "svg", "--plot", "map", "--plot", "series", "--series", "100", "wide.asg"} << true;
    QTest::newRow("pdf figure, two processes") << QStringList{"--format", "pdf", "--figure", "wide.asg"} << true;
}

void TestProvenanceRecords::sourceDateEpochMakesTheSameBytes() {
    QFETCH(QStringList, args);
    QFETCH(bool, twoProcesses);
    // Set before the first run, in this process's own environment: runs in the process read it
    // there, and a child process inherits it unless it is given another.
    qputenv("SOURCE_DATE_EPOCH", "1766000000");
    QVERIFY(QDir(work_).mkpath("out"));
    const QStringList full = QStringList{"--out", "out", "--provenance-file"} + args;
    const auto run = [&] { return twoProcesses ? RunRenderCommand(full, work_) : RunRenderInProcess(full, work_); };
    const RenderRun first = run();
    QVERIFY2(first.exitCode == 0, qPrintable(first.err));
    // The contents are kept in memory because the second run writes over the same files. QMap
    // keeps its keys sorted, so they can be compared directly with the sorted list from Written().
    QMap<QString, QByteArray> bytes;
    for (const QString& name : Written(first, "out"))
        bytes[name] = ReadAll(QDir(work_).filePath("out/" + name));
    // Over a second, so that a time taken from the clock in whole seconds would differ between the
    // runs.
    QTest::qWait(1100);
    const RenderRun second = run();
    QVERIFY2(second.exitCode == 0, qPrintable(second.err));
    QCOMPARE(Written(second, "out"), QStringList(bytes.keys()));
    for (auto it = bytes.cbegin(); it != bytes.cend(); ++it)
        QVERIFY2(ReadAll(QDir(work_).filePath("out/" + it.key())) == it.value(), qPrintable(it.key()));
    const QString recordFile = bytes.lastKey();  // "….provenance.json" sorts after its output
    QVERIFY(recordFile.endsWith(u".provenance.json"));
    const std::optional<pelorin::ProvenanceRecord> record =
        pelorin::ParseProvenanceJson(bytes.value(recordFile).toStdString());
    QVERIFY(record);
    // The record's time is the variable's value, not the clock's.
    QCOMPARE(record->time, std::int64_t{1766000000});
}

// The same command with --scale 2 does put a record into its PNG, as the "png figures" row shows;
// without it the picture has none. An input file is asked for its record as well. Both
// --provenance and --remake have to end with status 2 for each of the three files.
void TestProvenanceRecords::outputsWithoutARecordSaySo() {
    // The classic pictures stay as they always were: no record in them.
    // Nor a CSV export: other tools read its bytes.
    const RenderRun made = RunRenderInProcess({"--out", "out", "--format", "png", "wide.asg"}, work_);
    QVERIFY2(made.exitCode == 0, qPrintable(made.err));
    QCOMPARE(RunRenderInProcess({"--export", "wide.csv", "wide.asg"}, work_).exitCode, 0);
    for (const QString& file :
         {QDir(work_).filePath("out/wide_.png"), QDir(work_).filePath("wide.asg"), QDir(work_).filePath("wide.csv")}) {
        const RenderRun shown = RunRenderInProcess({"--provenance", file}, work_);
        QCOMPARE(shown.exitCode, 2);
        QVERIFY2(shown.err.contains(u"no record"), qPrintable(shown.err));
        const RenderRun remade = RunRenderInProcess({"--remake", file}, work_);
        QCOMPARE(remade.exitCode, 2);
    }
    const RenderRun mixed = RunRenderInProcess({"--remake", "x.png", "wide.asg"}, work_);
    QCOMPARE(mixed.exitCode, 2);
    const RenderRun force = RunRenderInProcess({"--force", "wide.asg"}, work_);
    QCOMPARE(force.exitCode, 2);
}

void TestProvenanceRecords::recordFilesBesideClassicPictures() {
    const RenderRun made = RunRenderInProcess({"--out", "out", "--provenance-file", "wide.asg", "narrow.asg"}, work_);
    QVERIFY2(made.exitCode == 0, qPrintable(made.err));
    QStringList pictures, records;
    for (const QString& name : Written(made, "out"))
        (name.endsWith(".provenance.json") ? records : pictures) << name;
    // Without this, two empty lists would compare equal below and the test would pass with nothing
    // written.
    QVERIFY(!pictures.isEmpty());
    // Turns each picture's name into that of its expected record, "wide_.bmp" into
    // "wide_.bmp.provenance.json", so the comparison finds a picture without a record as well as a
    // record without a picture.
    for (QString& name : pictures) name += ".provenance.json";
    QCOMPARE(records, pictures);
    // Remade from the record beside a picture, which itself holds none.
    const RenderRun remade =
        RunRenderInProcess({"--remake", QDir(work_).filePath("out/" + records.first()), "--out", "again"}, work_);
    QVERIFY2(remade.exitCode == 0, qPrintable(remade.err));
    // The list holds the record files too, so the remake has to repeat --provenance-file and write
    // the records themselves byte for byte.
    for (const QString& name : Written(made, "out"))
        QVERIFY2(ReadAll(QDir(work_).filePath("out/" + name)) == ReadAll(QDir(work_).filePath("again/" + name)),
                 qPrintable(name));
}

// The runs inside this process draw pictures here, so it needs the application object that
// QTEST_MAIN creates and the guiless variant would not.
QTEST_MAIN(TestProvenanceRecords)
#include "tst_provenance.moc"
