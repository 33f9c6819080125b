// The one document writer's metadata, read back by readers that are not
// its own: libpng's text chunks through QImage (a chunk with a wrong CRC
// is dropped there), an XML parser for the SVG.

#include "core/PelorinError.h"
#include "picture/FigureFile.h"

#include <QBuffer>
#include <QPainter>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

using namespace pelorin;

namespace {

// Scales the painter itself, so the coordinates stay in unscaled units: with a scale of 2 the line
// to (40, 20) ends at (80, 40) on the device. A device that cannot be painted on is reported as
// false, not by an exception.
bool PaintCross(QPaintDevice& device, int scale) {
    QPainter p(&device);
    if (!p.isActive()) return false;
    p.scale(scale, scale);
    p.drawLine(0, 0, 40, 20);
    // The literal is split because a hex escape takes every hex digit after it: "\x01b" would be
    // the one character 0x1B. U+0001 is not allowed in XML 1.0, so written raw into the SVG it
    // would make the parser below fail.
    p.drawText(QPointF(2, 15), QStringLiteral("a\x01" "b"));
    return true;
}

// Only the provenance varies between callers. The source holds its accented letters as UTF-8
// bytes, so the metadata is not plain ASCII.
FileMetadata Described(const std::string& record) {
    FileMetadata m;
    m.title = "t";
    m.software = "pelorin-render 0.1";
    m.source = "pelorin-render --format png 'd\xc3\xa9p\xc3\xb4t.asg'";
    m.provenance = record;
    m.time = 1766000000;
    return m;
}

}  // namespace

// Qt Test runs a slot once for each row that its _data slot adds.
class TestFigureFile : public QObject {
    Q_OBJECT

private slots:
    void pngTextsAreReadByLibpng_data();
    void pngTextsAreReadByLibpng();
    void recordsComeBackFromEveryFormat_data();
    void recordsComeBackFromEveryFormat();
    void withoutARecordTheBytesAreTheEncoders();
};

void TestFigureFile::pngTextsAreReadByLibpng_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("short ASCII") << QStringLiteral("x");
    QTest::newRow("long ASCII, lines") << QStringLiteral("{\n  \"program\": \"pelorin-render\",\n  \"time\": 1\n}\n");
    // The wave lies beyond U+FFFF: two UTF-16 units in the QString, four bytes in the UTF-8 handed
    // to AddPngText.
    QTest::newRow("UTF-8") << QStringLiteral("d\u00e9p\u00f4t \u2014 \U0001F30A");
    // One byte in Latin-1 but two in UTF-8, so a mix-up of the two encodings shows here.
    QTest::newRow("Latin-1 only") << QStringLiteral("caf\u00e9");
}

void TestFigureFile::pngTextsAreReadByLibpng() {
    QFETCH(QString, text);
    QTemporaryDir dir;
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    QVERIFY(buffer.open(QIODevice::WriteOnly) && image.save(&buffer, "PNG"));
    // Each call takes the bytes the last one returned, so all three texts must survive side by
    // side in one file.
    png = AddPngText(png, "pelorin:provenance", text.toStdString(), true);
    png = AddPngText(png, "Source", text.toStdString());  // tEXt where it can be
    png = AddPngText(png, "Software", "pelorin-render 0.1");
    // The loaded image holds libpng's texts key by key, as written.
    QImage read;
    QVERIFY(read.loadFromData(png, "PNG"));
    QCOMPARE(read.text(QStringLiteral("pelorin:provenance")), text);
    QCOMPARE(read.text(QStringLiteral("Source")), text);
    QCOMPARE(read.text(QStringLiteral("Software")), QStringLiteral("pelorin-render 0.1"));
    // QImage's comparison looks at the pixels and not at the texts, so the added chunks do not
    // disturb it.
    QCOMPARE(read, image);
    QCOMPARE(ProvenanceOfDocument(png), text.toStdString());
}

void TestFigureFile::recordsComeBackFromEveryFormat_data() {
    QTest::addColumn<int>("format");
    QTest::newRow("png") << int(DocumentFormat::Png);
    QTest::newRow("pdf") << int(DocumentFormat::Pdf);
    QTest::newRow("svg") << int(DocumentFormat::Svg);
}

void TestFigureFile::recordsComeBackFromEveryFormat() {
    QFETCH(int, format);
    // Markup characters, quotes, a backslash, UTF-8 and a final newline: each must come back
    // unchanged, whatever escaping the format needs.
    const std::string record = "{\"program\": \"p <&> \\\"q\\\"\", \"name\": \"d\xc3\xa9p\xc3\xb4t\"}\n";
    QTemporaryDir dir;
    const auto kind = static_cast<DocumentFormat>(format);
    const std::string path = dir.filePath(QStringLiteral("f") + DocumentExtension(kind)).toStdString();
    WriteDocument(PaintCross, QSize(40, 20), path, kind, 2, Described(record), false, "The figure could not be saved");
    QFile file(QString::fromStdString(path));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QCOMPARE(ProvenanceOfDocument(bytes), record);
    if (kind == DocumentFormat::Svg) {
        QXmlStreamReader xml(bytes);
        QString metadata;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == u"metadata") metadata = xml.readElementText();
        }
        // atEnd() is also true after a parse error, so the loop ends either way and only this
        // check tells a complete document from a broken one.
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        QCOMPARE(metadata.toStdString(), record);
    }
    // 40 x 20 at scale 2.
    if (kind == DocumentFormat::Png) QCOMPARE(QImage(QString::fromStdString(path)).size(), QSize(80, 40));
}

void TestFigureFile::withoutARecordTheBytesAreTheEncoders() {
    // Pictures without a record (the classic ones) are Qt's encoding as it
    // stands, so they stay byte for byte what they were.
    QTemporaryDir dir;
    QImage image(7, 5, QImage::Format_RGB32);
    image.fill(Qt::blue);
    for (DocumentFormat kind : {DocumentFormat::Png, DocumentFormat::Bmp}) {
        const QString path = dir.filePath(QStringLiteral("p") + DocumentExtension(kind));
        WriteImage(image, path.toStdString(), kind, {}, true, "The picture could not be saved");
        QByteArray expected;
        QBuffer buffer(&expected);
        QVERIFY(buffer.open(QIODevice::WriteOnly) && image.save(&buffer, kind == DocumentFormat::Png ? "PNG" : "BMP"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), expected);
        // Without a record the answer is an empty string.
        QVERIFY(ProvenanceOfDocument(expected).empty());
    }
}

// Drawing text needs the GUI application object that this macro creates.
QTEST_MAIN(TestFigureFile)
#include "tst_figurefile.moc"
