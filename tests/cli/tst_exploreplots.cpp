// pelorin-render --plot: the Explore figures written without a window. The
// colours at cell centres of PNG maps and differences are worked out by hand
// from 2 x 2 files, PDF maps embed one image pixel per cell, a figure is
// written under the very bytes of its name and replaces a link standing there,
// and an output that would replace an input is refused.

#include "tests/cli/RenderProcess.h"

#include "app/workflow/Workflow.h"
#include "cli/ExplorePlots.h"
#include "app/workflow/MainView.h"
#include "tests/support/TestSupport.h"

#include <QRegularExpression>
#include <QStandardPaths>
#include <QXmlStreamReader>
#include <QtTest>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace pelorin;

namespace {

// Years 2 (first line) and 1; columns 0..100 and 100..200 mm.
constexpr const char* kFirst =
    "2 First (run) UNITS (degC)\n2\n100\n"
    "0 1\n"
    "4 -999\n";
constexpr const char* kSecond =
    "2 Second (run) UNITS (degC)\n2\n100\n"
    "4 1\n"
    "0 5\n";
// 3 columns by 4 rows, and 2 columns by 2 rows: images of other sizes.
constexpr const char* kWide =
    "3 Wide (run) UNITS (degC)\n4\n100\n"
    "1 2 3\n4 -999 6\n7 8.5 9\n0.1 11 12\n";
constexpr const char* kNarrow =
    "2 Narrow (run) UNITS (degC)\n2\n100\n"
    "10 20\n-999 40\n";

// A cell of the figure: the map, its year and depth, and the colour
// expected at its centre.
struct Cell {
    int map;
    double year, depth;
    QRgb colour;
};

}  // namespace

Q_DECLARE_METATYPE(QList<Cell>)

class TestExplorePlots : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void pngColours_data();
    void pngColours();
    void pdfEmbedsOnePixelPerCell_data();
    void pdfEmbedsOnePixelPerCell();
    void writtenUnderItsOwnName_data();
    void writtenUnderItsOwnName();
    void refusedOutputs_data();
    void refusedOutputs();
    void undrawableFiguresAreRefused_data();
    void undrawableFiguresAreRefused();
    void profileAndSeriesFigures_data();
    void profileAndSeriesFigures();
    void climatePeriodInProfileTitle();
    void everyFormOfPlotDrawsTheSame_data();
    void everyFormOfPlotDrawsTheSame();
    void pngFiguresAtTheirScale_data();
    void pngFiguresAtTheirScale();
    void printedNamesStayOneALine();
    void nothingReplacedWhenALaterFigureCannotBeWritten();

private:
    QTemporaryDir dir_;
    QString path(const char* name) const { return dir_.filePath(QLatin1String(name)); }
};

void TestExplorePlots::initTestCase() {
    QVERIFY(dir_.isValid());
    pelorin::test::WriteAll(path("first.asg"), kFirst);
    pelorin::test::WriteAll(path("second.asg"), kSecond);
    pelorin::test::WriteAll(path("wide.asg"), kWide);
    pelorin::test::WriteAll(path("narrow.asg"), kNarrow);
}

void TestExplorePlots::pngColours_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QList<Cell>>("cells");
    const QString first = path("first.asg"), second = path("second.asg");
    // Grey is white at the low end, black at the high end, level
    // round((1 - t) 255) between; missing is the default grey 0x808080.
    QTest::newRow("map, grey, each set its own range")
        << QStringList{"--plot", "map", "--colormap", "grey", first, second} << "first_map.png"
        << QList<Cell>{{0, 2, 50, qRgb(255, 255, 255)},   // 0 of 0..4
                       {0, 2, 150, qRgb(191, 191, 191)},  // 1: t = 0.25
                       {0, 1, 50, qRgb(0, 0, 0)},         // 4
                       {0, 1, 150, qRgb(128, 128, 128)},  // missing
                       {1, 2, 50, qRgb(51, 51, 51)},      // 4 of 0..5: t = 0.8
                       {1, 2, 150, qRgb(204, 204, 204)},  // 1: t = 0.2
                       {1, 1, 50, qRgb(255, 255, 255)},   // 0
                       {1, 1, 150, qRgb(0, 0, 0)}};       // 5
    QTest::newRow("map, grey, one range given")
        << QStringList{"--plot", "map", "--colormap", "grey", "--range", "0:2", first} << "first_map.png"
        << QList<Cell>{{0, 2, 50, qRgb(255, 255, 255)},
                       {0, 2, 150, qRgb(128, 128, 129)},  // 1 of 0..2: 128, nudged off the missing grey
                       {0, 1, 50, qRgb(0, 0, 0)},         // 4, clamped to the top
                       {0, 1, 150, qRgb(128, 128, 128)}};
    // 4 1 / 0 5: the 2nd and 98th percentile are 0.06 and 4.94, so 4 and 1
    // lie at t = 0.807 and 0.193 (levels 49 and 206, not 51 and 204), 0 and
    // 5 beyond the range at its ends.
    QTest::newRow("map, grey, robust range")
        << QStringList{"--plot", "map", "--colormap", "grey", "--robust", second} << "second_map.png"
        << QList<Cell>{{0, 2, 50, qRgb(49, 49, 49)},
                       {0, 2, 150, qRgb(206, 206, 206)},
                       {0, 1, 50, qRgb(255, 255, 255)},
                       {0, 1, 150, qRgb(0, 0, 0)}};
    QTest::newRow("map, grey, a range given wins over robust")
        << QStringList{"--plot", "map", "--colormap", "grey", "--robust", "--range", "0:2", first} << "first_map.png"
        << QList<Cell>{{0, 2, 50, qRgb(255, 255, 255)},
                       {0, 2, 150, qRgb(128, 128, 129)},
                       {0, 1, 50, qRgb(0, 0, 0)},
                       {0, 1, 150, qRgb(128, 128, 128)}};
    // 2 - 1 = [4 0; -4 missing] over -4..4: red end, white, blue end, missing.
    QTest::newRow("difference")
        << QStringList{"--plot", "difference", "--prefix", "d_", first, second} << "d_difference.png"
        << QList<Cell>{{0, 2, 50, qRgb(0xB2, 0x18, 0x2B)},
                       {0, 2, 150, qRgb(255, 255, 255)},
                       {0, 1, 50, qRgb(0x21, 0x66, 0xAC)},
                       {0, 1, 150, qRgb(128, 128, 128)}};
    // Missing where only set 1 is missing as well as where set 2 is.
    QTest::newRow("difference, the other way round")
        << QStringList{"--plot", "difference", "--prefix", "e_", second, first} << "e_difference.png"
        << QList<Cell>{{0, 2, 50, qRgb(0x21, 0x66, 0xAC)},
                       {0, 2, 150, qRgb(255, 255, 255)},
                       {0, 1, 50, qRgb(0xB2, 0x18, 0x2B)},
                       {0, 1, 150, qRgb(128, 128, 128)}};
}

void TestExplorePlots::pngColours() {
    QFETCH(QStringList, args);
    QFETCH(QString, file);
    QFETCH(QList<Cell>, cells);
    QTemporaryDir out;
    QVERIFY(out.isValid());
    const QStringList full = QStringList{"--format", "png", "--out", out.path()} + args;
    const RenderRun run = RunRenderInProcess(full);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.err, QString());
    const QString written = QDir(out.path()).filePath(file);
    QCOMPARE(run.lines, QStringList{written});
    QImage image(written);
    QVERIFY(!image.isNull());

    // The same figure in this process gives where each cell lies.
    const ParsedArguments parsed = ParseRenderArguments(full);
    QVERIFY(parsed.options);
    ProgramState state;
    MainView view;
    const auto data = std::make_shared<const ExploreData>(LoadQueryData(*parsed.options, state, view));
    ExploreFigure figure(*parsed.options, data, parsed.options->plots.front());
    figure.write(QDir(out.path()).filePath("again.png").toStdString(), PlotFormat::Png);
    QCOMPARE(image.size(), figure.size());
    for (const Cell& c : cells) {
        const QPoint p = figure.pixelOf(c.map, c.year, c.depth).toPoint();
        QVERIFY(image.rect().contains(p));
        const QRgb got = image.pixel(p) | 0xFF000000u;
        if (got != (c.colour | 0xFF000000u))
            QFAIL(qPrintable(QStringLiteral("map %1, year %2, depth %3: %4, expected %5")
                                 .arg(c.map)
                                 .arg(c.year)
                                 .arg(c.depth)
                                 .arg(got, 8, 16)
                                 .arg(c.colour | 0xFF000000u, 8, 16)));
    }
}

void TestExplorePlots::pdfEmbedsOnePixelPerCell_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("sizes");  // width x height of each embedded image, in order
    const QString wide = path("wide.asg"), narrow = path("narrow.asg");
    // Time along x: the width is the rows, the height the columns.
    // The narrower, shorter set lies on the first one's rows and columns.
    QTest::newRow("two data sets of other sizes") << QStringList{"--plot", "map", wide, narrow} << "wide_map.pdf"
                                                  << QStringList{"4x3", "4x3"};
    QTest::newRow("the shorter set first, a window")
        << QStringList{"--plot", "map", "--time-window", "4:3", "--depth-window", "100:300", narrow, wide}
        << "narrow_map.pdf" << QStringList{"2x2", "2x2"};
    QTest::newRow("one data set, a window")
        << QStringList{"--plot", "map", "--time-window", "3:2", "--depth-window", "0:200", wide} << "wide_map.pdf"
        << QStringList{"2x2"};
    QTest::newRow("difference") << QStringList{"--plot", "difference", wide, narrow} << "wide_difference.pdf"
                                << QStringList{"4x3"};
}

void TestExplorePlots::pdfEmbedsOnePixelPerCell() {
    QFETCH(QStringList, args);
    QFETCH(QString, file);
    QFETCH(QStringList, sizes);
    const QString pdfimages = QStandardPaths::findExecutable(QStringLiteral("pdfimages"));
    if (pdfimages.isEmpty()) QSKIP("pdfimages (poppler-utils) is not installed");
    QTemporaryDir out;
    QVERIFY(out.isValid());
    const RenderRun run = RunRenderInProcess(QStringList{"--format", "pdf", "--out", out.path()} + args);
    QCOMPARE(run.exitCode, 0);
    const QString written = QDir(out.path()).filePath(file);
    QCOMPARE(run.lines, QStringList{written});

    QProcess p;
    p.start(pdfimages, {QStringLiteral("-list"), written});
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), 0);
    // page num type width height color comp bpc enc ...: the cells are
    // embedded losslessly, the colour bars' ramps as JPEG.
    QStringList got;
    const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split(u'\n');
    for (const QString& line : lines) {
        const QStringList f = line.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        if (f.size() > 8 && f[2] == u"image" && f[8] != u"jpeg") got << f[3] + u'x' + f[4];
    }
    QCOMPARE(got, sizes);
}

void TestExplorePlots::writtenUnderItsOwnName_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<QByteArray>("prefix");  // the bytes of --prefix
    QTest::addColumn<bool>("linkAtTarget");  // a link to another file stands at the figure's name
    QTest::addColumn<QByteArray>("magic");   // how the written file begins
    QTest::newRow("png, a prefix that is not UTF-8") << "png" << QByteArray("\xe9t\xe9_") << false
                                                     << QByteArray("\x89PNG");
    QTest::newRow("pdf, a link at the target") << "pdf" << QByteArray("first_") << true << QByteArray("%PDF");
    QTest::newRow("svg, both") << "svg" << QByteArray("\xff_") << true << QByteArray("<?xml");
}

void TestExplorePlots::writtenUnderItsOwnName() {
    QFETCH(QString, format);
    QFETCH(QByteArray, prefix);
    QFETCH(bool, linkAtTarget);
    QFETCH(QByteArray, magic);
    QTemporaryDir out;
    QVERIFY(out.isValid());
    const QByteArray folder = QFile::encodeName(out.path());
    const QByteArray name = prefix + "map." + format.toLatin1();
    const QByteArray target = folder + "/" + name;
    if (linkAtTarget) {
        pelorin::test::WriteAll(out.filePath("linked"), "kept");
        QCOMPARE(::symlink("linked", target.constData()), 0);
    }

    // In this process, to hand the command a name that is not UTF-8.
    const RenderRun run = RunRenderInProcess({"--format", format, "--out", out.path(), "--prefix",
                                              ArgumentFromBytes(prefix.toStdString()), "--plot", "map",
                                              path("first.asg")});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));

    struct stat made {};
    QVERIFY2(::lstat(target.constData(), &made) == 0, "no figure under its own name");
    QVERIFY2(S_ISREG(made.st_mode), "the link was written through");
    QByteArray head(magic.size(), '\0');
    std::FILE* f = std::fopen(target.constData(), "rb");
    QVERIFY(f);
    const std::size_t got = std::fread(head.data(), 1, static_cast<std::size_t>(head.size()), f);
    std::fclose(f);
    QCOMPARE(got, static_cast<std::size_t>(magic.size()));
    QCOMPARE(head, magic);
    if (linkAtTarget) QCOMPARE(pelorin::test::ReadAll(out.filePath("linked")), QByteArray("kept"));

    // Nothing else is left in the folder, no temporary file either.
    QList<QByteArray> names;
    if (DIR* d = ::opendir(folder.constData())) {
        while (const dirent* e = ::readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names << e->d_name;
        ::closedir(d);
    }
    std::sort(names.begin(), names.end());
    QList<QByteArray> expected{name};
    if (linkAtTarget) expected << "linked";
    std::sort(expected.begin(), expected.end());
    ::unlink(target.constData());  // QTemporaryDir cannot name it
    QCOMPARE(names, expected);
}

void TestExplorePlots::refusedOutputs_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("error");
    // The input is named as the map would be: writing it would lose the data.
    QTest::newRow("map over an input") << QStringList{"--plot", "map", "--prefix", "in_", "--format", "png", "in_map.png"}
                                       << 2 << "would replace the input file";
    QTest::newRow("no figure format") << QStringList{"--plot", "map", "in_map.png"} << 2 << "give --format";
    QTest::newRow("difference of one file")
        << QStringList{"--plot", "difference", "--format", "png", "in_map.png"} << 2 << "needs two data files";
    QTest::newRow("profile without its year") << QStringList{"--plot", "profile", "--format", "png", "in_map.png"}
                                              << 2 << "--plot profile needs --profile YEAR";
    QTest::newRow("series without its depth")
        << QStringList{"--plot", "series", "--profile", "1", "--format", "svg", "in_map.png"} << 2
        << "--plot series needs --series DEPTH";
    QTest::newRow("unknown figure") << QStringList{"--plot", "contour", "--format", "png", "in_map.png"} << 2
                                    << "--plot expects map, difference, profile, series, crossing or view";
}

// What the plotting library cannot draw (it would keep its default axes and
// say nothing) is refused with a message; a log scale needs a value above 0.
void TestExplorePlots::undrawableFiguresAreRefused_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("error");
    const QByteArray negative = "2 Cold (run) UNITS (degC)\n2\n100\n-1 -2\n-3 0\n";
    const QByteArray huge = "2 Huge (run) UNITS (degC)\n2\n100\n1e300 2\n3 4\n";
    const QByteArray deep = "2 Deep (run) UNITS (degC)\n2\n1e300\n1 2\n3 4\n";
    QTest::newRow("log of no value above 0") << QStringList{"--plot", "map", "--log"} << negative
                                             << "A log scale needs values above 0, and the data holds none";
    QTest::newRow("values beyond 1e250") << QStringList{"--plot", "map"} << huge
                                         << "The colour range of the map (2 to 1e+300) reaches beyond";
    QTest::newRow("a range beyond 1e250") << QStringList{"--plot", "map", "--range", "-1e308:1e308"} << negative
                                          << "The colour range of the map (-1e+308 to 1e+308) reaches beyond";
    QTest::newRow("columns of 1e300 mm") << QStringList{"--plot", "map"} << deep
                                         << "The depth window of the map (0 to 2e+300) reaches beyond";
}

void TestExplorePlots::undrawableFiguresAreRefused() {
    QFETCH(QStringList, args);
    QFETCH(QByteArray, data);
    QFETCH(QString, error);
    QTemporaryDir work;
    QVERIFY(work.isValid());
    pelorin::test::WriteAll(QDir(work.path()).filePath("in.asg"), data);
    const RenderRun run = RunRenderInProcess(QStringList{"--format", "png"} + args + QStringList{"in.asg"}, work.path());
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.contains(error), qPrintable(run.err));
    QCOMPARE(FilesBelow(work.path()), QStringList{"in.asg"});
}

void TestExplorePlots::refusedOutputs() {
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, error);
    QTemporaryDir work;
    QVERIFY(work.isValid());
    const QByteArray data(kFirst);
    pelorin::test::WriteAll(QDir(work.path()).filePath("in_map.png"), data);
    const RenderRun run = RunRenderInProcess(args, work.path());
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2(run.err.contains(error), qPrintable(run.err));
    QCOMPARE(run.lines, QStringList());
    QFile in(QDir(work.path()).filePath("in_map.png"));
    QVERIFY(in.open(QIODevice::ReadOnly));
    QCOMPARE(in.readAll(), data);
    QCOMPARE(FilesBelow(work.path()), QStringList{"in_map.png"});
}

void TestExplorePlots::profileAndSeriesFigures_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QList<double>>("at");  // where the first line's points lie: depths or years
    QTest::addColumn<int>("lineCount");
    const QString wide = path("wide.asg"), narrow = path("narrow.asg");
    QTest::newRow("profile, png") << QStringList{"--format", "png", "--plot", "profile", "--profile", "3", wide}
                                  << "wide_profile.png" << QList<double>{50, 150, 250} << 1;
    // Each set a line of its own; a second year adds a line per set.
    QTest::newRow("profiles of two years and two sets, svg")
        << QStringList{"--format", "svg", "--plot", "profile", "--profile", "3", "--profile", "4", wide, narrow}
        << "wide_profile.svg" << QList<double>{50, 150, 250} << 4;
    QTest::newRow("profile through a depth window, pdf")
        << QStringList{"--format", "pdf", "--plot", "profile", "--profile", "3", "--depth-window", "120:180", wide}
        << "wide_profile.pdf" << QList<double>{150} << 1;
    QTest::newRow("series through a time window, svg")
        << QStringList{"--format", "svg", "--plot", "series", "--series", "250", "--time-window", "4:3", wide,
                       narrow}
        << "wide_series.svg" << QList<double>{4, 3} << 2;
    QTest::newRow("series, png") << QStringList{"--format", "png", "--plot", "series", "--series", "50", wide}
                                 << "wide_series.png" << QList<double>{4, 3, 2, 1} << 1;
}

void TestExplorePlots::profileAndSeriesFigures() {
    QFETCH(QStringList, args);
    QFETCH(QString, file);
    QFETCH(QList<double>, at);
    QFETCH(int, lineCount);
    QTemporaryDir out;
    QVERIFY(out.isValid());
    const QStringList full = QStringList{"--out", out.path()} + args;
    const RenderRun run = RunRenderInProcess(full);
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    const QString written = QDir(out.path()).filePath(file);
    // The tables of the queries first, then the figure's name.
    QVERIFY(!run.lines.isEmpty());
    QCOMPARE(run.lines.last(), written);
    QCOMPARE(FilesBelow(out.path()), QStringList{file});
    QFile f(written);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    QVERIFY(!bytes.isEmpty());
    if (file.endsWith(u".png")) {
        QVERIFY(!QImage::fromData(bytes, "PNG").isNull());
    } else if (file.endsWith(u".svg")) {
        QXmlStreamReader xml(bytes);
        while (!xml.atEnd()) xml.readNext();
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    } else {
        QVERIFY(bytes.startsWith("%PDF"));
    }

    // The same figure in this process shows what was drawn.
    const ParsedArguments parsed = ParseRenderArguments(full);
    QVERIFY(parsed.options);
    ProgramState state;
    MainView view;
    const auto data = std::make_shared<const ExploreData>(LoadQueryData(*parsed.options, state, view));
    ExploreFigure figure(*parsed.options, data, parsed.options->plots.front());
    QVERIFY(figure.lines());
    QCOMPARE(static_cast<int>(figure.lines()->lines().size()), lineCount);
    const PlotLine& first = figure.lines()->lines().front();
    QCOMPARE(QList<double>(first.at.begin(), first.at.end()), at);
}

// A climate file beside the first data file names the year's period.
void TestExplorePlots::climatePeriodInProfileTitle() {
    QTemporaryDir out;
    QVERIFY(out.isValid());
    pelorin::test::WriteAll(out.filePath("wide.asg"), kWide);
    pelorin::test::WriteAll(out.filePath("Climate.txt"), "BPYear P PE JanT JulT PlantC ManureC Period\n"
                                                          "4 1 1 1 1 1 1 1 Early Warm\n"
                                                          "2 1 1 1 1 1 1 2 Cold\n");
    const RenderRun run = RunRenderInProcess({"--out", out.path(), "--format", "svg", "--plot", "profile",
                                              "--profile", "3", out.filePath("wide.asg")});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    const QString svg = QString::fromUtf8(pelorin::test::ReadAll(out.filePath("wide_profile.svg")));
    QVERIFY(svg.contains(QStringLiteral("Profile at 3 BP \u2013 EarlyWarm")));
}

// The command chooses its application object from the parsed options: a
// single-dash long option is the option, not a file name or nothing.
void TestExplorePlots::everyFormOfPlotDrawsTheSame_data() {
    QTest::addColumn<QStringList>("plot");
    QTest::newRow("-plot map") << QStringList{"-plot", "map"};
    QTest::newRow("--plot=map") << QStringList{"--plot=map"};
    QTest::newRow("-plot=map") << QStringList{"-plot=map"};
}

void TestExplorePlots::everyFormOfPlotDrawsTheSame() {
    QFETCH(QStringList, plot);
    QTemporaryDir expected, actual;
    QVERIFY(expected.isValid() && actual.isValid());
    const QString first = path("first.asg");
    const RenderRun reference =
        RunRenderCommand({"--out", expected.path(), "--plot", "map", "--format", "png", first});
    QVERIFY2(reference.finished && reference.exitCode == 0, qPrintable(reference.err));
    const RenderRun run = RunRenderCommand(QStringList{"-out", actual.path(), "-format", "png"} + plot + QStringList{first});
    QVERIFY2(run.finished && run.exitCode == 0, qPrintable(run.err));
    QCOMPARE(run.err, QString());
    QCOMPARE(run.lines, QStringList{QDir(actual.path()).filePath("first_map.png")});
    // The pictures, not the bytes: each file records the command as it was typed.
    const QImage drawn(QDir(actual.path()).filePath("first_map.png"));
    QVERIFY(!drawn.isNull());
    QCOMPARE(drawn, QImage(QDir(expected.path()).filePath("first_map.png")));
}

void TestExplorePlots::pngFiguresAtTheirScale_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QSize>("size");
    const QString wide = path("wide.asg"), narrow = path("narrow.asg");
    QTest::newRow("map") << QStringList{"--plot", "map", wide} << "wide_map.png" << QSize(1000, 560);
    QTest::newRow("map at 2") << QStringList{"--scale", "2", "--plot", "map", wide} << "wide_map.png"
                              << QSize(2000, 1120);
    QTest::newRow("two maps at 3") << QStringList{"--plot", "map", "--scale", "3", wide, narrow} << "wide_map.png"
                                   << QSize(3000, 2580);
    QTest::newRow("profile at 2") << QStringList{"--plot", "profile", "--profile", "3", "--scale", "2", wide}
                                  << "wide_profile.png" << QSize(1200, 1600);
}

void TestExplorePlots::pngFiguresAtTheirScale() {
    QFETCH(QStringList, args);
    QFETCH(QString, file);
    QFETCH(QSize, size);
    QTemporaryDir out;
    QVERIFY(out.isValid());
    const RenderRun run = RunRenderInProcess(QStringList{"--out", out.path(), "--format", "png"} + args);
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    const QImage image(QDir(out.path()).filePath(file));
    QCOMPARE(image.size(), size);
}

// A name holding a newline or an escape byte is printed with them escaped:
// one line per file written, as a script reads the list.
void TestExplorePlots::printedNamesStayOneALine() {
    QTemporaryDir out;
    QVERIFY(out.isValid());
    const RenderRun run = RunRenderInProcess({"--out", out.path(), "--prefix", "a\nb\x1b[2J\t_", "--format", "png",
                                              "--plot", "map", "--plot", "difference", path("first.asg"),
                                              path("second.asg")});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    const QDir dir(out.path());
    QCOMPARE(run.lines, (QStringList{dir.filePath("a\\x0Ab\\x1B[2J\\x09_map.png"),
                                     dir.filePath("a\\x0Ab\\x1B[2J\\x09_difference.png")}));
    QCOMPARE(FilesBelow(out.path()), (QStringList{"a\nb\x1b[2J\t_difference.png", "a\nb\x1b[2J\t_map.png"}));
}

// Every figure's place is checked before the first is written: a folder
// standing where the second belongs leaves the first file as it was.
void TestExplorePlots::nothingReplacedWhenALaterFigureCannotBeWritten() {
    QTemporaryDir out;
    QVERIFY(out.isValid());
    const QDir dir(out.path());
    test::WriteAll(dir.filePath("x_map.png"), "old map");
    QVERIFY(dir.mkdir("x_difference.png"));
    const RenderRun run = RunRenderInProcess({"--out", out.path(), "--prefix", "x_", "--format", "png", "--plot",
                                              "map", "--plot", "difference", path("first.asg"), path("second.asg")});
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.lines, QStringList());
    QVERIFY2(run.err.contains(dir.filePath("x_difference.png")) && run.err.contains("Is a directory"),
             qPrintable(run.err));
    QCOMPARE(test::ReadAll(dir.filePath("x_map.png")), QByteArray("old map"));
}

QTEST_MAIN(TestExplorePlots)
#include "tst_exploreplots.moc"
