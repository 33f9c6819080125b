// The Explore view's export goes through the one document writer: an SVG is
// XML whatever its texts hold, and a name that says another format is
// refused rather than filled with the wrong bytes.

#include "core/PelorinError.h"
#include "explore/plot/MapPlot.h"

#include <qcustomplot.h>

#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

using namespace pelorin;

namespace {

// A plot whose title, axis label and units hold characters XML forbids.
std::unique_ptr<QCustomPlot> PlotWithTexts(const QString& text) {
    // The title needs a layout row of its own: a new plot keeps its axis rect in cell (0, 0), and
    // inserting row 0 moves that down so the cell is free for the text element.
    auto plot = std::make_unique<QCustomPlot>();
    plot->plotLayout()->insertRow(0);
    plot->plotLayout()->addElement(0, 0, new QCPTextElement(plot.get(), text));
    plot->xAxis->setLabel(text);
    plot->yAxis->setLabel(QStringLiteral("units ") + text);
    plot->addGraph()->setData({1, 2, 3}, {3, 1, 2});
    plot->graph(0)->setName(text);
    plot->rescaleAxes();
    return plot;
}

// Hidden files are listed too, so a leftover temporary file whose name starts with a dot would
// show up in the comparison.
QStringList Entries(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

}  // namespace

class TestPlotExport : public QObject {
    Q_OBJECT

private slots:
    void svgIsXmlWhateverTheTexts_data();
    void svgIsXmlWhateverTheTexts();
    void nameOfAnotherFormatIsRefused_data();
    void nameOfAnotherFormatIsRefused();
};

void TestPlotExport::svgIsXmlWhateverTheTexts_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("escape sequence") << QStringLiteral("site\x1b[31m1");
    // The literal is split because a hex escape takes in every hex digit that follows: written as
    // one piece, "\x01b" would be the single character 0x1b.
    QTest::newRow("start of heading") << QStringLiteral("a\x01" "b");
    QTest::newRow("form feed and bell") << QStringLiteral("\x0c\x07mg/l");
    QTest::newRow("non-characters") << (QStringLiteral("x") + QChar(0xFFFE) + QChar(0xFFFF));
    // These characters are allowed in XML but have to be escaped, including the "&amp;" that is
    // already in the text.
    QTest::newRow("markup") << QStringLiteral("<b>&amp;</b> \"q\"");
}

void TestPlotExport::svgIsXmlWhateverTheTexts() {
    QFETCH(QString, text);
    QTemporaryDir dir;
    const auto plot = PlotWithTexts(text);
    const QString path = dir.filePath("view.svg");
    ExportPlot(*plot, path.toStdString(), PlotFormat::Svg, QSize(300, 200));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    int texts = 0;
    // atEnd() also turns true on a parse error, so the loop ends on broken XML and hasError()
    // afterwards tells the two endings apart.
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"text") ++texts;
    }
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    // Without this count, a well-formed SVG that holds no text element would pass.
    QVERIFY(texts > 0);
}

void TestPlotExport::nameOfAnotherFormatIsRefused_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("format");
    QTest::addColumn<bool>("written");
    QTest::newRow("jpg as pdf") << "view.jpg" << int(PlotFormat::Pdf) << false;
    QTest::newRow("png name as svg") << "view.png" << int(PlotFormat::Svg) << false;
    QTest::newRow("pdf name as png") << "view.pdf" << int(PlotFormat::Png) << false;
    // The ending is matched without regard to case, and the file keeps the name as given.
    QTest::newRow("upper-case ending") << "VIEW.PDF" << int(PlotFormat::Pdf) << true;
    QTest::newRow("no ending") << "view" << int(PlotFormat::Png) << true;
}

void TestPlotExport::nameOfAnotherFormatIsRefused() {
    QFETCH(QString, name);
    QFETCH(int, format);
    QFETCH(bool, written);
    QTemporaryDir dir;
    const auto plot = PlotWithTexts(QStringLiteral("t"));
    const std::string path = dir.filePath(name).toStdString();
    try {
        ExportPlot(*plot, path, static_cast<PlotFormat>(format), QSize(200, 100));
        QVERIFY(written);
    } catch (const PelorinError& e) {
        // A throw is right just for the rows with written false; those that return are checked
        // inside the try block.
        QVERIFY2(!written, e.what());
        QCOMPARE(e.kind(), PelorinError::Kind::Refused);
        QCOMPARE(e.file(), path);
        // The message has to name the offending ending, dot included: ".jpg" for "view.jpg".
        QVERIFY2(QString::fromStdString(e.message()).contains(name.mid(name.lastIndexOf(u'.'))), e.what());
    }
    // Nothing else is left in the folder: no temporary file, no wrong bytes.
    QCOMPARE(Entries(dir.path()), written ? QStringList{name} : QStringList{});
}

// QCustomPlot is a widget, so this test needs the application object that QTEST_MAIN creates.
QTEST_MAIN(TestPlotExport)
#include "tst_plotexport.moc"
