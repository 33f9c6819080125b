// pelorin-render's options: what each form of an argument sets, the usage
// error each wrong one gives (word for word: scripts read them), and the
// manual page naming the same options with the same texts as --help.

#include "tests/cli/RenderProcess.h"

#include "app/workflow/ProgramStart.h"
#include "cli/RenderOptionTable.h"

#include <QtTest>

using namespace pelorin;

namespace {

// The colon goes back between the two halves the parser stored, so "1,5:x" reads as typed and a
// pair of two empty halves reads ":". An unset pair gives a null string, which Describe avoids by
// testing first.
QString Pair(const std::optional<TextPair>& p) {
    return p ? QString::fromStdString(p->first + ":" + p->second) : QString();
}

// The options that differ from a run without any, one "name=value" each, in
// a fixed order; byte strings are shown with their bytes above 0x7F in hex.
QString Describe(const RenderOptions& o) {
    QStringList parts;
    // Works byte by byte instead of decoding as UTF-8, since decoding would turn invalid bytes
    // into replacement characters and different names could then look alike.
    auto bytes = [](const std::string& s) {
        QString text;
        for (char c : s) {
            // Plain char may be signed, and a byte such as 0xE9 would then be negative and pass
            // the test against 0x80. As unsigned it is 233 and comes out as "\xe9".
            const auto b = static_cast<unsigned char>(c);
            text += b < 0x80 ? QString(QChar(b)) : QStringLiteral("\\x%1").arg(b, 2, 16, QLatin1Char('0'));
        }
        return text;
    };
    auto add = [&](const char* name, const QString& value) { parts << QLatin1String(name) + "=" + value; };
    // For a plain string, empty means the option was not given. The optional fields are tested for
    // presence instead, so an empty --prefix still shows up, as "prefix=".
    if (!o.data1.empty()) add("data1", bytes(o.data1));
    if (!o.data2.empty()) add("data2", bytes(o.data2));
    if (!o.batchFile.empty()) add("batch", bytes(o.batchFile));
    if (!o.legendFile.empty()) add("legend", bytes(o.legendFile));
    if (o.range1) add("range1", Pair(o.range1));
    if (o.range2) add("range2", Pair(o.range2));
    if (o.maxDepth) add("max-depth", QString::fromStdString(*o.maxDepth));
    if (o.years) add("years", Pair(o.years));
    if (o.alignTop) add("align-top", "yes");
    if (o.prefix) add("prefix", bytes(*o.prefix));
    if (!o.outDir.empty()) add("out", bytes(o.outDir));
    // Whatever is not Bmp is shown as png. Vector formats leave this field at Bmp and show only in
    // figure-format.
    if (o.format != ImageFormat::Bmp) add("format", "png");
    if (o.figureFormat) add("figure-format", QString::fromLatin1(FigureExtension(*o.figureFormat)));
    // A scale equal to the default 1 is not shown. That --scale 1 was given can be seen only from
    // the figure format it sets.
    if (o.scale != 1) add("scale", QString::number(o.scale));
    if (o.figurePage) add("figure", "yes");
    if (!o.animFrames.empty()) add("anim-frames", bytes(o.animFrames));
    if (!o.animVideo.empty()) add("anim-video", bytes(o.animVideo));
    if (o.fps != 10) add("fps", QString::number(o.fps));
    // The picture is shown as its enum number, so "big:999,549" becomes "probe=0@999,549". Probes
    // keep the order of the list, and repeated ones are all shown.
    for (const ProbeRequest& p : o.probes)
        add("probe", QStringLiteral("%1@%2,%3").arg(static_cast<int>(p.picture)).arg(p.x).arg(p.y));
    return parts.join(u' ');
}

// A roff line as text: the escapes the manual page generator writes undone.
QString RoffText(QString line) {
    // Hyphens are undone before backslashes. The other way round, "\e-" would first become "\-"
    // and then lose its backslash.
    line.replace(QLatin1String("\\-"), QLatin1String("-"));
    line.replace(QLatin1String("\\e"), QLatin1String("\\"));
    // In roff "\&" prints nothing; it keeps a line that starts with a period from being read as a
    // request. Only one at the start of the line is removed.
    if (line.startsWith(QLatin1String("\\&"))) line.remove(0, 2);
    return line;
}

// "--name VALUE  help" from each .TP entry of the page's OPTIONS section.
QStringList ManPageOptionLines(const QString& page) {
    QStringList lines = page.split(u'\n');
    QStringList options;
    bool inOptions = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // A heading switches the state: only the exact line ".SH OPTIONS" turns it on, and the
        // next .SH line turns it off, so .TP entries in other sections are passed over.
        if (lines[i].startsWith(QLatin1String(".SH"))) inOptions = lines[i] == QLatin1String(".SH OPTIONS");
        // An entry takes three lines: .TP, the head and the help text. The bound keeps i + 2
        // inside the list, so an entry cut off at the end of the page is left out and the
        // comparison fails.
        if (!inOptions || lines[i] != QLatin1String(".TP") || i + 2 >= lines.size()) continue;
        QString head = lines[i + 1];
        QString synopsis;
        if (head.startsWith(QLatin1String(".BI "))) {
            // A head such as .BI \-\-fps " N" is split at the space, quote, space into "\-\-fps"
            // and "N" with its closing quote. The quote is chopped off and the halves are joined
            // as "--fps N".
            const QStringList parts = head.mid(4).split(QLatin1String(" \" "));
            // A head of unexpected shape replaces the whole result with one line that quotes it,
            // so the failed comparison shows what was wrong.
            if (parts.size() != 2 || !parts[1].endsWith(u'"')) return {"bad head: " + head};
            synopsis = RoffText(parts[0]) + " " + RoffText(parts[1].chopped(1));
        } else if (head.startsWith(QLatin1String(".B "))) {
            synopsis = RoffText(head.mid(3));
        } else {
            return {"bad head: " + head};
        }
        // Only one line of help text is read, so a text wrapped over several lines in the page
        // would not match --help.
        options << synopsis + "  " + RoffText(lines[i + 2]);
    }
    return options;
}

// "--name VALUE  help" from each option line of --help.
QStringList HelpOptionLines(const QStringList& help) {
    QStringList options;
    for (const QString& line : help) {
        if (!line.startsWith(QLatin1String("  --"))) continue;
        // The search starts after the two-space indent. A synopsis holds single spaces only, so
        // the first double space ends it: in "  --fps N   text" the gap is at 9 and mid(2, 7)
        // gives "--fps N".
        const qsizetype gap = line.indexOf(QLatin1String("  "), 2);
        // Trimming drops the padding that lines up the help column, so its width does not matter.
        // The two spaces put back are the same separator ManPageOptionLines writes.
        options << line.mid(2, gap - 2) + "  " + line.mid(gap).trimmed();
    }
    return options;
}

// The page the build wrote, its placeholders filled, lists the options
// --help lists, with the same texts.
void CompareManPage(const char* path, const QStringList& fromHelp) {
    // The checks here return from this function only, not from the test that called it, so callers
    // have to look at QTest::currentTestFailed() before going on.
    QFile page(QString::fromLatin1(path));
    QVERIFY2(page.open(QIODevice::ReadOnly), path);
    const QString text = QString::fromUtf8(page.readAll());
    // Any "@" counts as an unfilled placeholder, so the page's own text may not contain one.
    QVERIFY2(!text.contains(u'@'), "a placeholder is left in the page");
    QCOMPARE(ManPageOptionLines(text), fromHelp);
}

// "--name VALUE" of each option line.
QStringList Synopses(const QStringList& optionLines) {
    QStringList synopses;
    // Cuts at the double space both line readers put between synopsis and help.
    for (const QString& line : optionLines) synopses << line.left(line.indexOf(QLatin1String("  ")));
    return synopses;
}

}  // namespace

// Qt Test pairs a slot with the one of the same name plus "_data", which fills a table, and runs
// it once per row. The two parser tests call ParseRenderArguments directly; the last two compare
// help output with the manual pages.
class TestRenderOptions : public QObject {
    Q_OBJECT

private slots:
    void eachFormSetsItsOption_data();
    void eachFormSetsItsOption();
    void wrongArgumentsGiveTheirUsageError_data();
    void wrongArgumentsGiveTheirUsageError();
    void helpAndManualPageListTheSameOptions();
    void viewerHelpAndManualPageListTheSameOptions();
};

void TestRenderOptions::eachFormSetsItsOption_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("options");

    // Values must be streamed in the order and with the types of the columns added above, hence
    // the conversion of the expected text to QString.
    auto row = [](const char* name, QStringList args, const char* options) {
        QTest::newRow(name) << args << QString::fromUtf8(options);
    };
    row("one data file", {"d.asg"}, "data1=d.asg");
    row("two data files", {"a.asg", "b.asg"}, "data1=a.asg data2=b.asg");
    row("legend", {"--legend", "c.leg", "d.asg"}, "data1=d.asg legend=c.leg");
    row("value after =", {"--legend=c.leg", "d.asg"}, "data1=d.asg legend=c.leg");
    row("one dash", {"-legend", "c.leg", "d.asg"}, "data1=d.asg legend=c.leg");
    // The halves of a range are kept as text and not checked as numbers here: "x" passes, and ":"
    // is a pair of two empty halves.
    row("overrides as typed", {"--range1", "1,5:x", "--range2", ":", "--max-depth=-5", "--years", "38:4", "a", "b"},
        "data1=a data2=b range1=1,5:x range2=: max-depth=-5 years=38:4");
    row("align top and figure page", {"--align-top", "--figure", "d"}, "data1=d align-top=yes figure=yes");
    row("empty prefix", {"--prefix", "", "--out", "o/p", "d"}, "data1=d prefix= out=o/p");
    row("png", {"--format", "png", "d"}, "data1=d format=png");
    row("svg", {"--format", "svg", "d"}, "data1=d figure-format=.svg");
    row("pdf", {"--format", "pdf", "d"}, "data1=d figure-format=.pdf");
    row("scale of png", {"--format", "png", "--scale", "3", "d"}, "data1=d format=png figure-format=.png scale=3");
    // The same result as with --format first: the figure format follows the format finally chosen,
    // not the one in force when --scale is read.
    row("scale before format", {"--scale", "8", "--format", "png", "d"},
        "data1=d format=png figure-format=.png scale=8");
    row("scale 1 paints a figure", {"--scale", "1", "d"}, "data1=d figure-format=.bmp");
    // 999,549 is the last pixel of the 1000x550 picture and 299 the last row of a 300 high one.
    // The wrong-argument rows use the values one past these.
    row("probes in order", {"--probe", "big:999,549", "--probe", "1:0,299", "--probe", "2:5,0", "d"},
        "data1=d probe=0@999,549 probe=1@0,299 probe=2@5,0");
    row("batch and animation", {"--batch", "b.txt", "--anim-frames", "f", "--anim-video", "v.webm", "--fps", "120"},
        "batch=b.txt anim-frames=f anim-video=v.webm fps=120");
    // Names in another encoding than UTF-8 reach the options byte for byte
    // (the animation's folder and video were given other names before).
    row("names in another encoding",
        {"--batch", ArgumentFromBytes("b\xe9"), "--anim-frames", ArgumentFromBytes("fr\xe9"), "--anim-video",
         ArgumentFromBytes("v\xe9.gif"), "--out", ArgumentFromBytes("o\xff"), "--prefix", ArgumentFromBytes("p\xe9")},
        "batch=b\\xe9 prefix=p\\xe9 out=o\\xff anim-frames=fr\\xe9 anim-video=v\\xe9.gif");
    // A name that ends in the first byte of what UTF-8 would read as a longer
    // sequence kept that byte (it was dropped).
    row("data file ending in a Latin-1 letter", {ArgumentFromBytes("caf\xe9"), ArgumentFromBytes("\xc3")},
        "data1=caf\\xe9 data2=\\xc3");
}

void TestRenderOptions::eachFormSetsItsOption() {
    QFETCH(QStringList, args);
    QFETCH(QString, options);
    const ParsedArguments parsed = ParseRenderArguments(args);
    // A failed parse leaves options unset and the reason in text, so this prints the parser's
    // message and returns before the dereference below.
    QVERIFY2(parsed.options, parsed.text.c_str());
    // Since Describe lists what differs from the defaults, this also catches an option that
    // changed a field it should leave alone.
    QCOMPARE(Describe(*parsed.options), options);
}

void TestRenderOptions::wrongArgumentsGiveTheirUsageError_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("error");

    auto row = [](const char* name, QStringList args, const char* error) {
        QTest::newRow(name) << args << QString::fromUtf8(error);
    };
    row("no data file", {}, "no data file given");
    row("three data files", {"a", "b", "c"}, "at most two data files, got 3");
    row("empty data file name", {"a", ""}, "a data file name is empty");
    row("unknown option", {"--colour", "red", "d"}, "Unknown option 'colour'.");
    row("missing value", {"d", "--out"}, "Missing value after '--out'.");
    row("given twice", {"--years", "3:2", "--years", "4:3", "d"}, "--years may be given only once");
    row("batch with data files", {"--batch", "b.txt", "d"}, "--batch takes no data files on the command line");
    row("batch with a legend", {"--batch", "b.txt", "--legend", "c.leg"},
        "--legend cannot be combined with --batch: the batch file chooses the legend");
    row("empty batch name", {"--batch", ""}, "--batch needs a file name");
    row("empty legend name", {"--legend", "", "d"}, "--legend needs a file name");
    row("range without colon", {"--range1", "5", "d"}, "--range1 expects MIN:MAX, got '5'");
    // Exactly one colon is required: none and two both fail, while a lone ":" is accepted.
    row("range2 with two colons", {"--range2", "1:2:3", "d"}, "--range2 expects MIN:MAX, got '1:2:3'");
    row("years without colon", {"--years", "3", "d"}, "--years expects OLD:YOUNG, got '3'");
    row("prefix into a folder", {"--prefix", "a/b", "d"},
        "--prefix must not contain '/' or '..' (files are written only inside --out), got 'a/b'");
    row("empty out", {"--out", "", "d"}, "--out needs a folder name");
    row("unknown format", {"--format", "gif", "d"}, "--format expects bmp, png, pdf or svg, got 'gif'");
    // 0 and 9 lie just outside the range; the accepted rows use its ends, 1 and 8.
    row("scale 0", {"--scale", "0", "d"}, "--scale expects a whole number from 1 to 8, got '0'");
    row("scale 9", {"--scale", "9", "d"}, "--scale expects a whole number from 1 to 8, got '9'");
    row("scale of a vector format", {"--format", "svg", "--scale", "2", "d"},
        "--scale is for bmp and png: pdf and svg have no pixel size");
    row("empty frames folder", {"--batch", "b", "--anim-frames", ""}, "--anim-frames needs a folder name");
    row("video of unknown kind", {"--batch", "b", "--anim-video", "a.avi"},
        "--anim-video expects a file name ending in .mp4, .webm or .gif, got 'a.avi'");
    // The right ending is not enough; something must stand before it.
    row("video named only by its ending", {"--batch", "b", "--anim-video", ".gif"},
        "--anim-video expects a file name ending in .mp4, .webm or .gif, got '.gif'");
    row("fps 0", {"--batch", "b", "--fps", "0"}, "--fps expects a whole number from 1 to 120, got '0'");
    row("fps 121", {"--batch", "b", "--fps", "121"}, "--fps expects a whole number from 1 to 120, got '121'");
    row("frames without batch", {"--anim-frames", "f", "d"},
        "--anim-frames and --anim-video need --batch: a batch file starts the animation");
    // The shared start of the message. The loop below adds the quoted value as typed.
    const char* probe = "--probe expects VIEW:X,Y with VIEW big, 1 or 2 and X,Y a pixel of that picture "
                        "(big 1000x550, 1 and 2 1000x300), got ";
    struct ProbeCase {
        const char* name;
        const char* value;
    };
    // Coordinates count from 0, so y 550 is already below a picture 550 high and x 1000 right of
    // one 1000 wide. "+1" and "0000001" would be pixels inside the picture as numbers, but their
    // spelling is refused.
    for (const ProbeCase& p : {ProbeCase{"probe of an unknown picture", "top:1,1"},
                               ProbeCase{"probe below the big picture", "big:0,550"},
                               ProbeCase{"probe right of picture 1", "1:1000,0"},
                               ProbeCase{"probe below picture 2", "2:0,300"},
                               ProbeCase{"probe with a sign", "big:+1,5"}, ProbeCase{"probe without y", "big:5"},
                               ProbeCase{"probe with three numbers", "1:1,2,3"}, ProbeCase{"probe of 7 digits", "1:0000001,2"}})
        QTest::newRow(p.name) << QStringList{"--probe", p.value, "d"}
                              << QString::fromUtf8(probe) + "'" + QString::fromUtf8(p.value) + "'";
}

void TestRenderOptions::wrongArgumentsGiveTheirUsageError() {
    QFETCH(QStringList, args);
    QFETCH(QString, error);
    const ParsedArguments parsed = ParseRenderArguments(args);
    QVERIFY(!parsed.options);
    // The cast gives both sides the same type, which QCOMPARE needs.
    QCOMPARE(parsed.exitCode, int(kExitUsageError));
    // The whole output is compared, with the program name in front, the hint line and the final
    // newline, so any change in wording fails here.
    QCOMPARE(QString::fromStdString(parsed.text),
             "pelorin-render: " + error + "\nTry 'pelorin-render --help'.\n");
}

void TestRenderOptions::helpAndManualPageListTheSameOptions() {
    const RenderRun help = RunRenderCommand({"--help"});
    QVERIFY(help.finished);
    QCOMPARE(help.exitCode, 0);
    const QStringList fromHelp = HelpOptionLines(help.lines);

    CompareManPage(PELORIN_RENDER_MANPAGE, fromHelp);
    // A failure inside CompareManPage does not end this slot by itself.
    if (QTest::currentTestFailed()) return;

    // Every option the parser takes is listed.
    QStringList names;
    for (const RenderOptionSpec& spec : RenderOptionTable()) names << QString::fromStdString(OptionSynopsis(spec));
    const QStringList listed = Synopses(fromHelp);
    // Order counts too: --help must list the options in the order of the table.
    QCOMPARE(listed, names);
    // The comparisons above would still agree if an option vanished from the table, the help and
    // the page together. These names are written out so that such a loss is noticed.
    for (const char* option : {"--scale N", "--figure", "--anim-frames DIR", "--anim-video FILE", "--fps N",
                               "--version", "--batch FILE", "--format bmp|png|pdf|svg"})
        QVERIFY2(listed.contains(QLatin1String(option)), option);
}

// The viewer's page and its --help, as the viewer prints it before any
// window exists.
void TestRenderOptions::viewerHelpAndManualPageListTheSameOptions() {
    // argv needs writable characters, which string literals are not, so the texts live in strings
    // that outlast the call.
    std::string program = "pelorin", help = "--help";
    // Ends in a null pointer like the argv of main; the count of 2 passed below leaves it out.
    char* argv[] = {program.data(), help.data(), nullptr};
    std::ostringstream printed;
    // The optional must hold 0: the option was answered, with success as the exit code. An empty
    // optional would fail the comparison.
    QCOMPARE(AnswerViewerInfoOption(2, argv, printed), std::optional<int>(0));
    const QStringList fromHelp = HelpOptionLines(OutputLines(QString::fromStdString(printed.str())));

    CompareManPage(PELORIN_VIEWER_MANPAGE, fromHelp);
    if (QTest::currentTestFailed()) return;
    // The extra parentheses keep the commas in the braces from being read as separate macro
    // arguments. The list is exact, so a new viewer option has to be added here.
    QCOMPARE(Synopses(fromHelp), (QStringList{"--explore", "--help", "--version"}));
}

// Supplies the main() that runs the slots. The moc output is included below because the Q_OBJECT
// class is defined in this source file and not in a header.
QTEST_MAIN(TestRenderOptions)
#include "tst_renderoptions.moc"
