// PDF figures keep an image of at most 256 colours as an indexed image: the
// smallest index width that holds its colours, the colours exact (read back
// by poppler, an independent reader), the document's table of
// offsets right; an image of more colours stays RGB.

#include "picture/FigureFile.h"
#include "picture/PdfImages.h"

#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace pelorin;

namespace {

// `colours` distinct colours in a pattern that uses each; an odd width, so
// rows of 1, 2 and 4 bits end inside a byte.
QImage Pattern(int colours) {
    QImage image(37, 23, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const int k = (y * image.width() + x * 7) % colours;
            image.setPixel(x, y, qRgb(k % 256, (k / 256) * 90 + 17, (k * 7) % 256));
        }
    return image;
}

QByteArray PdfOf(const QImage& image) {
    const auto paint = [&](QPaintDevice& device, int) {
        QPainter p(&device);
        p.setRenderHint(QPainter::LosslessImageRendering, true);
        p.drawImage(QRect(QPoint(0, 0), image.size() * 4), image);
        return true;
    };
    return EncodeDocument(paint, image.size() * 4, DocumentFormat::Pdf, 1, {}, "test.pdf");
}

QString Run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0) return {};
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

}  // namespace

class TestPdfImages : public QObject {
    Q_OBJECT

private slots:
    void indexedWithExactColours_data();
    void indexedWithExactColours();
    void otherDocumentsUnchanged();
};

void TestPdfImages::indexedWithExactColours_data() {
    QTest::addColumn<int>("colours");
    QTest::addColumn<QString>("kind");  // pdfimages' colour column
    QTest::addColumn<int>("bits");
    QTest::newRow("two") << 2 << "index" << 1;
    QTest::newRow("three") << 3 << "index" << 2;
    QTest::newRow("sixteen") << 16 << "index" << 4;
    QTest::newRow("seventeen") << 17 << "index" << 8;
    QTest::newRow("256") << 256 << "index" << 8;
    QTest::newRow("257 stay RGB") << 257 << "rgb" << 8;
}

void TestPdfImages::indexedWithExactColours() {
    QFETCH(int, colours);
    QFETCH(QString, kind);
    QFETCH(int, bits);
    const QImage image = Pattern(colours);
    const QByteArray pdf = PdfOf(image);

    // Every listed offset starts its object; startxref names the table.
    const qsizetype xref = pdf.lastIndexOf("\nxref\n") + 1;
    QVERIFY(xref > 0);
    const QRegularExpression start(QStringLiteral("startxref\\s+(\\d+)"));
    QCOMPARE(start.match(QString::fromLatin1(pdf.mid(xref))).captured(1).toLongLong(), qint64(xref));
    const QList<QByteArray> lines = pdf.mid(xref).split('\n');
    const int count = lines[1].mid(2).toInt();
    QVERIFY(lines.size() > count + 2);
    for (int i = 1; i < count; ++i) {
        const QByteArray& e = lines[i + 2];
        if (e.size() > 17 && e[17] == 'n')
            QVERIFY2(pdf.mid(e.left(10).toLongLong()).startsWith(QByteArray::number(i) + " 0 obj"), e.constData());
    }

    const QString pdfimages = QStandardPaths::findExecutable(QStringLiteral("pdfimages"));
    if (pdfimages.isEmpty()) QSKIP("pdfimages (poppler-utils) is not installed");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("t.pdf"));
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(pdf);
    f.close();
    const QStringList list = Run(pdfimages, {"-list", file}).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(list.size(), 3);  // the heading, a rule and the one image
    const QStringList fields = list[2].simplified().split(u' ');
    QCOMPARE(fields[3], QString::number(image.width()));
    QCOMPARE(fields[4], QString::number(image.height()));
    QCOMPARE(fields[5], kind);
    QCOMPARE(fields[7], QString::number(bits));
    QCOMPARE(fields[8], QStringLiteral("image"));  // Flate, not a lossy encoding

    // The page drawn by poppler: each pixel of the image a block of 4 x 4.
    const QString pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    if (pdftoppm.isEmpty()) QSKIP("pdftoppm (poppler-utils) is not installed");
    Run(pdftoppm, {"-r", "96", "-png", "-singlefile", file, dir.filePath(QStringLiteral("page"))});
    const QImage page(dir.filePath(QStringLiteral("page.png")));
    QCOMPARE(page.size(), image.size() * 4);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            QCOMPARE(page.pixel(4 * x + 2, 4 * y + 2) & 0xffffff, image.pixel(x, y) & 0xffffff);
}

void TestPdfImages::otherDocumentsUnchanged() {
    QCOMPARE(IndexedPdfImages(QByteArray()), QByteArray());
    const QByteArray text = "%PDF-1.4\n1 0 obj\n<<>>\nendobj\nxref\n0 2\n0000000000 65535 f \n";
    QCOMPARE(IndexedPdfImages(text), text);  // the table cut short
    // A document without an image to index comes back byte for byte.
    const auto paint = [](QPaintDevice& device, int) {
        QPainter p(&device);
        p.fillRect(QRect(0, 0, 10, 10), Qt::red);
        return true;
    };
    const QByteArray pdf = EncodeDocument(paint, QSize(20, 20), DocumentFormat::Pdf, 1, {}, "test.pdf");
    QCOMPARE(IndexedPdfImages(pdf), pdf);
}

QTEST_GUILESS_MAIN(TestPdfImages)
#include "tst_pdfimages.moc"
