// Figures and animation videos from pelorin-render: the vector and scaled
// pictures must show every data cell in the colour the screen picture gives
// it, keep their texts as text, and the animation's frames must be the
// frames the viewer shows.

#include "tests/cli/RenderProcess.h"

#include "core/PelorinError.h"
#include "figure/Figure.h"

#include <QPainter>
#include <QStandardPaths>
#include <QSvgRenderer>
#include <QXmlStreamReader>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <memory>

namespace {

// The fixtures are only read from here. init() copies them, and the tests write their batch and
// data files into the copy.
const QString kSets = QStringLiteral(PELORIN_FIXTURES "/cli/sets");

// WriteOnly empties an existing file first. The file is closed when `f` goes out of scope, so its
// content is on disk before a command is started. A failed open is recorded as a test failure, but
// the caller carries on.
void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A file that cannot be opened reads as empty, just like an empty file. Compare two results only
// when at least one of the files is known to exist, as with names taken from a folder listing.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Compares `figure` (the picture at `scale` times its size) with the
// screen picture at every sampled point well inside a plot cell of the
// screen picture: there both must show the cell's colour. Returns the number
// of points compared, or -1 after a failed comparison.
int CompareCells(const QImage& figure, const QImage& screen, double scale) {
    const QImage s = screen.convertToFormat(QImage::Format_RGB32);
    const QImage f = figure.convertToFormat(QImage::Format_RGB32);
    int compared = 0;
    // The plot begins at x 30 and y 20 and ends 15 pixels from the right edge and 20 from the
    // bottom. Sampling from 35 and 25 leaves room for the two-pixel surroundings checked below and
    // keeps each lookup inside the screen picture.
    for (int y = 25; y < s.height() - 25; y += 5) {
        for (int x = 35; x < s.width() - 20; x += 5) {
            const QRgb c = s.pixel(x, y);
            bool inside = true;
            // A point counts only if the pixels up to two steps away along the row, the column and
            // one diagonal have its colour. Points near cell borders, lines and letters drop out,
            // because there a scaled or smoothed figure may rightly differ.
            for (int d = -2; d <= 2 && inside; ++d)
                inside = s.pixel(x + d, y) == c && s.pixel(x, y + d) == c && s.pixel(x + d, y + d) == c;
            if (!inside) continue;
            // The half aims at the middle of the enlarged pixel. At scale 3, screen pixel 100
            // covers figure pixels 300 to 302, and 100.5 * 3 = 301.5 is cut to 301.
            const QPoint at(static_cast<int>((x + 0.5) * scale), static_cast<int>((y + 0.5) * scale));
            if ((f.pixel(at) & 0xFFFFFF) != (c & 0xFFFFFF)) {
                qWarning("cell at screen (%d, %d): figure #%06x, screen #%06x", x, y, f.pixel(at) & 0xFFFFFF,
                         c & 0xFFFFFF);
                // The callers ask for more than 100 compared points, so -1 fails their check, and
                // so does a picture in which hardly any point qualified.
                return -1;
            }
            ++compared;
        }
    }
    return compared;
}

// The result is empty when the program is not on the search path. Tests use that to decide whether
// to skip the part that needs it.
QString Tool(const char* name) { return QStandardPaths::findExecutable(QString::fromLatin1(name)); }

// Only stdout is returned, and the exit status is not looked at. A tool that fails or takes longer
// than two minutes shows up through missing output, so callers must check the text or the file
// they expected.
QString RunTool(const QString& tool, const QStringList& args) {
    QProcess p;
    p.start(tool, args);
    p.waitForFinished(120000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

}  // namespace

// The tests share fields, but init() renews them before each test function and each data row, so
// no row sees the files of another.
class TestRenderFigures : public QObject {
    Q_OBJECT

private slots:
    void init();
    void vectorFiguresShowTheCellsAndTheirTexts_data();
    void vectorFiguresShowTheCellsAndTheirTexts();
    void scaledPngShowsTheCells();
    void longDataSetsKeepTheirRowsInRasterFigures_data();
    void longDataSetsKeepTheirRowsInRasterFigures();
    void recordingLeavesTheScreenPicturesAlone();
    void animationFramesAreTheShownFrames();
    void plainFileInAnAnimationSaysWhy();
    void animationVideoHoldsEveryFrame();
    void svgFiguresAreXml_data();
    void svgFiguresAreXml();
    void figuresThatCannotBeSavedSayWhy_data();
    void figuresThatCannotBeSavedSayWhy();
    void badFigureOptionsAreUsageErrors_data();
    void badFigureOptionsAreUsageErrors();

private:
    // Owned through a pointer so that init() can replace it. Assigning a new folder destroys the
    // old QTemporaryDir, which by default deletes its files.
    std::unique_ptr<QTemporaryDir> dir_;
    QString data_;
    // Valid only after init() has run, because the pointer is null before that.
    QTemporaryDir& tmp_() { return *dir_; }
};

void TestRenderFigures::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    data_ = dir_->filePath("data");
    QVERIFY(CopyFixtureFolder(kSets, data_));
}

void TestRenderFigures::vectorFiguresShowTheCellsAndTheirTexts_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QStringList>("suffixes");
    // The empty suffix is the big graph, wide_.bmp. The legend and the climate periods have no
    // data cells, so the test checks cells only for "", "1" and "2".
    QTest::newRow("one graph, grey") << QStringList{"wide.asg"} << QStringList{"legend", "", "climateperiods"};
    QTest::newRow("comparison, classes") << QStringList{"--legend", "classes.leg", "wide.asg", "narrow.asg"}
                                         << QStringList{"legend", "", "1", "2", "climateperiods"};
}

void TestRenderFigures::vectorFiguresShowTheCellsAndTheirTexts() {
    QFETCH(QStringList, args);
    QFETCH(QStringList, suffixes);
    const QString screen = tmp_().filePath("screen"), svg = tmp_().filePath("svg"), pdf = tmp_().filePath("pdf");
    // The commands run in data_, so the data and legend files can be given by bare names, while
    // the output folders are absolute.
    RenderRun r = RunRenderCommand(args + QStringList{"--out", screen}, data_);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    r = RunRenderCommand(args + QStringList{"--out", svg, "--format", "svg", "--figure"}, data_);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    // --figure adds one more file, the page with the pictures together, and its path is printed
    // last. The PDF run below has no --figure and so prints one line fewer.
    QCOMPARE(r.lines.size(), suffixes.size() + 1);
    QVERIFY(r.lines.last().endsWith("wide_figure.svg"));
    r = RunRenderCommand(args + QStringList{"--out", pdf, "--format", "pdf"}, data_);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QCOMPARE(r.lines.size(), suffixes.size());

    for (const QString& suffix : suffixes) {
        const QImage expected(screen + "/wide_" + suffix + ".bmp");
        QVERIFY(!expected.isNull());

        QSvgRenderer renderer(svg + "/wide_" + suffix + ".svg");
        QVERIFY2(renderer.isValid(), qPrintable(suffix));
        // The SVG is drawn at the size of the screen picture, so the same coordinates can be used
        // in both. White is filled in first because the renderer leaves uncovered pixels
        // untouched.
        QImage drawn(expected.size(), QImage::Format_RGB32);
        drawn.fill(Qt::white);
        QPainter painter(&drawn);
        renderer.render(&painter);
        painter.end();
        if (suffix.isEmpty() || suffix == "1" || suffix == "2") {
            const QByteArray text = ReadAll(svg + "/wide_" + suffix + ".svg");
            // The cells, one pixel each, against the screen's cell centres.
            const qsizetype at = text.indexOf("base64,");
            QVERIFY(at > 0);
            // The image data sits between "base64," and the next quote. The 7 is the length of
            // that marker: found at 100, the data starts at 107 and its length is the position of
            // the quote less 107.
            const QImage cells = QImage::fromData(
                QByteArray::fromBase64(text.mid(at + 7, text.indexOf('"', at) - at - 7)), "PNG");
            QVERIFY(!cells.isNull());
            // The margins are 30 left and 15 right, 20 above and 20 below, hence 45 and 40. A
            // picture of 1000 by 550 has a plot of 955 by 510. With 40 cells across, each is
            // 23.875 pixels wide and the first centre falls on x 41.
            const double w = (expected.width() - 45.0) / cells.width(), h = (expected.height() - 40.0) / cells.height();
            for (int i = 0; i < cells.width(); ++i) {
                for (int j = 0; j < cells.height(); ++j) {
                    const QPoint centre(static_cast<int>(30 + (i + 0.5) * w), static_cast<int>(20 + (j + 0.5) * h));
                    // The embedded cells must match the screen exactly. The drawn SVG has a
                    // tolerance, a total of 24 over the three colour channels, because its
                    // renderer may blend neighbouring cells.
                    QCOMPARE(cells.pixel(i, j) & 0xFFFFFF, expected.pixel(centre) & 0xFFFFFF);
                    // Qt's renderer may smooth the image, but a cell's centre keeps its colour.
                    const QColor shown(drawn.pixel(centre)), cell(cells.pixel(i, j));
                    QVERIFY(std::abs(shown.red() - cell.red()) + std::abs(shown.green() - cell.green()) +
                                std::abs(shown.blue() - cell.blue()) <= 24);
                }
            }
            QVERIFY(text.contains(">DEPTH (mm)<") || text.contains("DEPTH (mm)"));
            QVERIFY(text.contains("UNITS:"));
            // A text element shows that the labels were kept as text and not turned into outlines.
            QVERIFY(text.contains("<text"));
        }

        const QString pdftoppm = Tool("pdftoppm");
        if (pdftoppm.isEmpty() || !(suffix.isEmpty() || suffix == "1" || suffix == "2")) continue;
        const QString base = tmp_().filePath("page" + suffix);
        // At 96 dots per inch a pixel is 0.75 points, so a page of 750 by 412.5 points comes out
        // at the screen size of 1000 by 550. With -singlefile the output is called base.png,
        // without a page number.
        RunTool(pdftoppm, {"-r", "96", "-png", "-singlefile", pdf + "/wide_" + suffix + ".pdf", base});
        const QImage page(base + ".png");
        QVERIFY2(!page.isNull(), "pdftoppm drew no page");
        // A page of 412.5 points rasterizes to a whole pixel more.
        QVERIFY(std::abs(page.width() - expected.width()) <= 1 && std::abs(page.height() - expected.height()) <= 1);
        QVERIFY2(CompareCells(page, expected, 1.0) > 100, qPrintable("pdf " + suffix));
        // The dash sends the text to stdout, where RunTool picks it up. Labels drawn as outlines
        // would not appear in it.
        const QString text = RunTool(Tool("pdftotext"), {pdf + "/wide_" + suffix + ".pdf", "-"});
        QVERIFY2(text.contains("DEPTH (mm)") && text.contains("UNITS:"), qPrintable(text));
    }
    // The skip comes last on purpose: without the tool the SVG checks above have still run and can
    // fail the test.
    if (Tool("pdftoppm").isEmpty()) QSKIP("pdftoppm (Debian package poppler-utils) is not installed: PDF not rasterized");
}

void TestRenderFigures::scaledPngShowsTheCells() {
    const QString screen = tmp_().filePath("screen"), scaled = tmp_().filePath("scaled");
    RenderRun r = RunRenderCommand({"wide.asg", "--out", screen, "--format", "png"}, data_);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    r = RunRenderCommand({"wide.asg", "--out", scaled, "--format", "png", "--scale", "3"}, data_);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    const QImage expected(screen + "/wide_.png"), figure(scaled + "/wide_.png");
    QCOMPARE(figure.size(), expected.size() * 3);
    QVERIFY(CompareCells(figure, expected, 3.0) > 100);
}

// A data set longer than the raster engine's image steps reach: the oldest
// rows hold class 1, the youngest 4,500 years class 4, so a figure that
// wraps around paints the young end with the old rows' class.
void TestRenderFigures::longDataSetsKeepTheirRowsInRasterFigures_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("columns");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("figureName");
    QTest::addColumn<double>("scale");
    // 65,535 is the largest number that fits in 16 bits, so the first row lies just at that limit
    // and the other rows go beyond it, the last one in columns instead of rows.
    QTest::newRow("65,535 rows, png at twice the size") << 65535 << 2 << QStringList{"--format", "png", "--scale", "2"}
                                                        << "long_.png" << 2.0;
    QTest::newRow("70,000 rows, png at twice the size") << 70000 << 2 << QStringList{"--format", "png", "--scale", "2"}
                                                        << "long_.png" << 2.0;
    QTest::newRow("100,000 rows, bmp at three times") << 100000 << 1 << QStringList{"--scale", "3"} << "long_.bmp"
                                                      << 3.0;
    QTest::newRow("70,000 rows, png figure page") << 70000 << 2 << QStringList{"--format", "png", "--figure"}
                                                  << "long_figure.png" << 1.0;
    QTest::newRow("100,000 rows, png figure page at twice")
        << 100000 << 2 << QStringList{"--format", "png", "--figure", "--scale", "2"} << "long_figure.png" << 2.0;
    QTest::newRow("70,000 columns, png at twice the size")
        << 3 << 70000 << QStringList{"--format", "png", "--scale", "2"} << "long_.png" << 2.0;
}

void TestRenderFigures::longDataSetsKeepTheirRowsInRasterFigures() {
    QFETCH(int, rows);
    QFETCH(int, columns);
    QFETCH(QStringList, args);
    QFETCH(QString, figureName);
    QFETCH(double, scale);
    QByteArray data = QByteArray::number(columns) + " Long record UNITS (mg/l)\n" + QByteArray::number(rows) + "\n50\n";
    // Rows run from the oldest to the youngest; with many columns the
    // shallow half holds the low class, the deep half the high one.
    for (int r = 1; r <= rows; ++r) {
        for (int c = 1; c <= columns; ++c) {
            // With 70,000 rows the high class starts at row 65,501. The 4,464 rows beyond 65,536
            // all lie in it, so a position that wrapped there would fetch a low value from the old
            // end and show the wrong colour. With 70,000 columns the change comes after column
            // 35,000.
            const bool high = columns > rows ? c > columns / 2 : r > rows - 4500;
            data += high ? "6.5 " : "1 ";
        }
        data += '\n';
    }
    WriteAll(data_ + "/long.asg", data);
    const QStringList common{"--legend", "classes.leg", "long.asg"};
    const QString screen = tmp_().filePath("screen"), figure = tmp_().filePath("figure");
    RenderRun r = RunRenderCommand(common + QStringList{"--out", screen}, data_);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    r = RunRenderCommand(common + args + QStringList{"--out", figure}, data_);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    const QImage expected(screen + "/long_.bmp");
    QImage drawn(figure + "/" + figureName);
    QVERIFY(!expected.isNull() && !drawn.isNull());
    // The page puts the legend above the graph.
    if (figureName.endsWith("figure.png")) {
        const QImage legend(screen + "/long_legend.bmp");
        // The legend's height is scaled and rounded to find where the graph starts on the page.
        // The crop then has the size of the scaled graph alone, and the same comparison serves for
        // pages and for single pictures.
        const int top = static_cast<int>(std::lround(legend.height() * scale));
        drawn = drawn.copy(0, top, static_cast<int>(expected.width() * scale),
                           static_cast<int>(expected.height() * scale));
    }
    QCOMPARE(drawn.size(), expected.size() * scale);
    // Both classes must be there on screen, or the comparison proves nothing.
    const QImage s = expected.convertToFormat(QImage::Format_RGB32);
    // Both points must fall in the high class. For 100,000 rows the youngest 4,500 take up about
    // 43 of the 955 plot pixels, roughly x 942 to 985, so 975 is inside. With many columns the
    // deep half starts at y 275, so 400 is inside.
    const QPoint high = columns > rows ? QPoint(500, 400) : QPoint(975, 300);
    QCOMPARE(s.pixel(high) & 0xFFFFFF, QRgb(0xFF0000));
    QCOMPARE(s.pixel(100, 100) & 0xFFFFFF, QRgb(0xB0E0FF));
    QVERIFY(CompareCells(drawn, expected, scale) > 100);
}

// Recording the drawing for the figure page must leave every screen
// picture byte for byte as it was.
void TestRenderFigures::recordingLeavesTheScreenPicturesAlone() {
    const QString plain = tmp_().filePath("plain"), recorded = tmp_().filePath("recorded");
    const QStringList args{"--legend", "classes.leg", "wide.asg", "narrow.asg"};
    RenderRun r = RunRenderCommand(args + QStringList{"--out", plain}, data_);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    r = RunRenderCommand(args + QStringList{"--out", recorded, "--figure"}, data_);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QVERIFY(r.lines.last().endsWith("wide_figure.bmp"));
    // The names come from the run without --figure, so the additional figure page is left out, and
    // a picture missing from the second run reads as empty and fails.
    for (const QString& name : QDir(plain).entryList(QDir::Files))
        QVERIFY2(ReadAll(plain + "/" + name) == ReadAll(recorded + "/" + name), qPrintable(name));
}

void TestRenderFigures::animationFramesAreTheShownFrames() {
    // wide.asg holds 40 rows; the viewer shows every tenth row.
    WriteAll(data_ + "/anim.txt", "1\nwide.asg\ngrey\nShow animation\n");
    const QString frames = tmp_().filePath("frames"), out = tmp_().filePath("out");
    const RenderRun r = RunRenderCommand({"--batch", "anim.txt", "--anim-frames", frames, "--out", out}, data_);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    const QStringList names = QDir(frames).entryList(QDir::Files, QDir::Name);
    // Frames are numbered from 1 with six digits, so sorting by name is sorting by time. Forty
    // rows at every tenth give four frames.
    QCOMPARE(names, (QStringList{"wide_frame000001.png", "wide_frame000002.png", "wide_frame000003.png",
                                 "wide_frame000004.png"}));
    QCOMPARE(ImageDifference(QImage(frames + "/" + names.last()), QImage(out + "/wide_anim.bmp")), QString());
    // The last frame must equal the final picture and the first must not. Without the second check
    // four copies of the final frame would pass.
    QVERIFY(!ImageDifference(QImage(frames + "/" + names.first()), QImage(out + "/wide_anim.bmp")).isEmpty());
}

// A plain-layout file has no row count to play by: the run refuses it and
// says so, rather than that the batch file shows no animation.
void TestRenderFigures::plainFileInAnAnimationSaysWhy() {
    WriteAll(data_ + "/anim.txt", "1\nplain.kvr\ngrey\nShow animation\n");
    const RenderRun r = RunRenderInProcess(
        {"--batch", "anim.txt", "--anim-frames", tmp_().filePath("frames"), "--out", tmp_().filePath("out")}, data_);
    // Status 2 puts this with the refused requests, not with the unreadable files. The frames
    // folder may be absent or empty; the listing is empty in both cases.
    QCOMPARE(r.exitCode, 2);
    QVERIFY2(r.err.contains("plain.kvr is a plain-layout data file") && r.err.contains("headed"), qPrintable(r.err));
    QVERIFY(QDir(tmp_().filePath("frames")).entryList(QDir::Files).isEmpty());
}

void TestRenderFigures::animationVideoHoldsEveryFrame() {
    WriteAll(data_ + "/anim.txt", "2\nwide.asg\nnarrow.asg\nDefine legend\nclasses.leg\nanimation\n");
    const QString video = tmp_().filePath("anim.mp4");
    // Without ffmpeg the test still checks something: the command has to fail with status 1 and
    // name the missing program. Only then is the rest skipped.
    if (Tool("ffmpeg").isEmpty()) {
        const RenderRun r = RunRenderCommand({"--batch", "anim.txt", "--anim-video", video}, data_);
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains("ffmpeg"), qPrintable(r.err));
        QSKIP("ffmpeg (Debian package ffmpeg) is not installed: no video made");
    }
    const RenderRun r =
        RunRenderCommand({"--batch", "anim.txt", "--anim-video", video, "--fps", "5", "--out", tmp_().filePath("o")},
                         data_);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QCOMPARE(r.lines.first(), video);
    // -count_frames makes ffprobe decode the video and count, so the number does not rest on what
    // the file's header claims. ffprobe prints the fields in its own order: width, frame rate,
    // frames.
    const QString count = RunTool(Tool("ffprobe"), {"-v", "error", "-count_frames", "-select_streams", "v:0",
                                                    "-show_entries", "stream=nb_read_frames,width,r_frame_rate",
                                                    "-of", "csv=p=0", video});
    // Two 200-pixel pictures 10 pixels apart, four frames at 5 per second.
    QCOMPARE(count.trimmed(), QStringLiteral("410,5/1,4"));
}

// Whatever a header, a legend text or a file name holds, every SVG written
// parses as XML.
void TestRenderFigures::svgFiguresAreXml_data() {
    QTest::addColumn<QByteArray>("dataName");
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<QByteArray>("legendText");
    const QByteArray header = "2 Nitrate (model) UNITS (mg/l)";
    // XML 1.0 forbids most control characters even as numeric references, so escaping is not
    // enough: they must not reach the file in any form.
    QTest::newRow("control characters in the header")
        << QByteArray("a.asg") << QByteArray("2 Nitrate\x01\x02 (model) UNITS (mg\x0B/l\x1F)") << QByteArray("high");
    QTest::newRow("control characters in a file name")
        << QByteArray("site\x01\x1B[31m.asg") << header << QByteArray("high");
    QTest::newRow("control characters in a legend text")
        << QByteArray("a.asg") << header << QByteArray("hi\x07gh\x0C");
    // The six bytes in the header are U+FFFE and U+FFFF in UTF-8, which XML does not allow either.
    // The legend text holds "]]>", which may not stand in character data, and "&amp;", which looks
    // escaped already but is plain text here.
    QTest::newRow("markup and non-characters")
        << QByteArray("a<b>&c.asg") << QByteArray("2 N <x> & \"y\" (m) UNITS (\xEF\xBF\xBE\xEF\xBF\xBF)")
        << QByteArray("]]> &amp;");
}

void TestRenderFigures::svgFiguresAreXml() {
    QFETCH(QByteArray, dataName);
    QFETCH(QByteArray, header);
    QFETCH(QByteArray, legendText);
    const QString name = QString::fromUtf8(dataName);
    WriteAll(data_ + "/" + name, header + "\n3\n50\n1 2\n3 4\n5 6\n");
    WriteAll(data_ + "/t.leg", " 2\n 1 0 3 16769200\n 2 3 9 255 " + legendText + "\n");
    const QString out = tmp_().filePath("svg");
    // The same file is given twice to get a comparison. That yields the legend, the big graph,
    // both single graphs and the climate periods, and with the figure page six SVG files.
    const RenderRun r = RunRenderInProcess(
        {"--legend", "t.leg", "--format", "svg", "--figure", "--out", out, name, name}, data_);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    const QStringList svgs = QDir(out).entryList({"*.svg"}, QDir::Files);
    QCOMPARE(svgs.size(), 6);
    for (const QString& svg : svgs) {
        QFile f(out + "/" + svg);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QXmlStreamReader xml(&f);
        int texts = 0;
        // The reader also reports its end after an error, so the loop cannot hang on a broken
        // file; hasError() afterwards tells the two apart.
        while (!xml.atEnd())
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"text") ++texts;
        QVERIFY2(!xml.hasError(), qPrintable(svg + ": " + xml.errorString() + " at line " +
                                              QString::number(xml.lineNumber())));
        // Counting text elements guards against an SVG that is well formed only because its labels
        // were dropped. The climate picture may have none.
        QVERIFY2(texts > 0 || svg.contains("climate"), qPrintable(svg));
    }
}

void TestRenderFigures::figuresThatCannotBeSavedSayWhy_data() {
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reason");
    // The expected reason is taken from the system at run time, so the test does not depend on one
    // wording. For a path that is a folder only the word "directory" is looked for, without regard
    // to case.
    const QString missing = QString::fromLocal8Bit(std::strerror(ENOENT));
    const QString folder = QStringLiteral("directory");
    QTest::newRow("svg in a missing folder") << int(pelorin::FigureFormat::Svg) << "none/f.svg" << missing;
    QTest::newRow("pdf in a missing folder") << int(pelorin::FigureFormat::Pdf) << "none/f.pdf" << missing;
    QTest::newRow("png over a folder") << int(pelorin::FigureFormat::Png) << "folder" << folder;
    QTest::newRow("bmp over a folder") << int(pelorin::FigureFormat::Bmp) << "folder" << folder;
}

void TestRenderFigures::figuresThatCannotBeSavedSayWhy() {
    QFETCH(int, format);
    QFETCH(QString, name);
    QFETCH(QString, reason);
    // The rows that save over a folder need this one to exist. "none" is never created, so the
    // other rows meet a missing folder.
    QVERIFY(QDir(tmp_().path()).mkdir("folder"));
    pelorin::Canvas canvas(20, 10);
    pelorin::FigurePicture picture;
    // The picture only points to the canvas, so the canvas must live until WriteFigure has
    // returned.
    picture.canvas = &canvas;
    const std::string path = tmp_().filePath(name).toStdString();
    try {
        pelorin::WriteFigure({picture}, QSize(20, 10), path, static_cast<pelorin::FigureFormat>(format), 2);
        // Reached only if WriteFigure returns without throwing. A figure that was not written must
        // never pass for saved.
        QFAIL("the figure was reported saved");
    } catch (const pelorin::PelorinError& e) {
        QCOMPARE(e.file(), path);
        QVERIFY2(QString::fromStdString(e.message()).startsWith("The figure could not be saved (") &&
                     QString::fromStdString(e.message()).contains(reason, Qt::CaseInsensitive),
                 e.what());
    }
}

void TestRenderFigures::badFigureOptionsAreUsageErrors_data() {
    QTest::addColumn<QStringList>("args");
    QTest::newRow("scale 0") << QStringList{"wide.asg", "--format", "png", "--scale", "0"};
    QTest::newRow("scale 9") << QStringList{"wide.asg", "--scale", "9"};
    QTest::newRow("scale of a pdf") << QStringList{"wide.asg", "--format", "pdf", "--scale", "2"};
    QTest::newRow("unknown format") << QStringList{"wide.asg", "--format", "eps"};
    QTest::newRow("frames without batch") << QStringList{"wide.asg", "--anim-frames", "f"};
    // This test writes no b.txt, so these rows rely on the options being checked before the batch
    // file is opened. A missing batch file alone would give status 1, not 2.
    QTest::newRow("video of unknown kind") << QStringList{"--batch", "b.txt", "--anim-video", "a.avi"};
    QTest::newRow("fps 0") << QStringList{"--batch", "b.txt", "--anim-video", "a.gif", "--fps", "0"};
}

void TestRenderFigures::badFigureOptionsAreUsageErrors() {
    QFETCH(QStringList, args);
    const RenderRun r = RunRenderCommand(args, data_);
    QCOMPARE(r.exitCode, 2);
    // Stdout must stay empty, since no picture was made whose path could be printed.
    QVERIFY(r.lines.isEmpty());
}

// As in the other test program, main() comes from the macro, and the moc output is included here
// because the class is declared in this .cpp file.
QTEST_MAIN(TestRenderFigures)
#include "tst_renderfigures.moc"
