#include "picture/FigureFile.h"

#include "picture/PdfImages.h"

#include "core/OutputFile.h"
#include "core/PelorinError.h"
#include "core/Sha256.h"
#include "core/Provenance.h"
#include "picture/NewImage.h"

#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QPageSize>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSvgGenerator>

#include <algorithm>
#include <array>
#include <cerrno>
#include <string_view>

namespace pelorin {

namespace {

// --- PNG -----------------------------------------------------------------

std::uint32_t Crc32(const QByteArray& bytes) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    for (char b : bytes) c = table[(c ^ static_cast<unsigned char>(b)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

void AppendBigEndian(QByteArray& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.append(static_cast<char>((v >> shift) & 0xFF));
}

std::uint32_t BigEndianAt(const QByteArray& bytes, qsizetype at) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
    return v;
}

constexpr qsizetype kPngSignature = 8;

// Printable Latin-1 as PNG's tEXt allows it: no control character but the
// line feed. UTF-8 beyond ASCII goes to iTXt.
bool PlainText(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return (u >= 0x20 && u < 0x7F) || u == '\n';
    });
}

// --- PDF -----------------------------------------------------------------

// A PDF text string: UTF-16BE with its byte order mark, in hexadecimal, so
// no character of a file name needs escaping.
QByteArray PdfText(const std::string& text) {
    QByteArray utf16("FEFF");
    for (QChar unit : QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())))
        utf16 += QByteArray::number(static_cast<uint>(unit.unicode()), 16).rightJustified(4, '0').toUpper();
    return "<" + utf16 + ">";
}

QByteArray XmlEscaped(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toHtmlEscaped().toUtf8();
}

// D:YYYYMMDDHHmmSS of a time, in UTC.
QByteArray PdfDate(std::int64_t time) {
    const QDateTime at = QDateTime::fromSecsSinceEpoch(time, Qt::UTC);
    return "D:" + at.toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1();
}

QByteArray XmpPacket(const FileMetadata& m) {
    const QByteArray when = QDateTime::fromSecsSinceEpoch(m.time, Qt::UTC).toString(Qt::ISODate).toLatin1();
    return "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
           "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
           "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
           "<rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\""
           " xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\" xmlns:pelorin=\"urn:pelorin:provenance:1\">\n"
           "<xmp:CreatorTool>" +
           XmlEscaped(m.software) + "</xmp:CreatorTool>\n<xmp:CreateDate>" + when +
           "</xmp:CreateDate>\n<pdf:Producer>" + XmlEscaped(m.software) +
           "</pdf:Producer>\n<pelorin:provenance>" + XmlEscaped(m.provenance) +
           "</pelorin:provenance>\n</rdf:Description>\n</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end=\"w\"?>";
}

// The PDF writer stamps each document with the clock and a random
// identifier; with a record, both become the record's: the date its time,
// the identifier a digest of the record, each of the same length so no
// offset moves. Then an update appended to the file gives the document
// information its Creator, Producer and Subject (the writer has no
// Subject and names itself the producer).
QByteArray StampPdf(QByteArray pdf, const FileMetadata& m) {
    const QByteArray date = PdfDate(m.time);
    static const QRegularExpression kDate(QStringLiteral("\\(D:(\\d{14})"));
    for (auto it = kDate.globalMatch(QString::fromLatin1(pdf)); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        pdf.replace(match.capturedStart(1), 14, date.mid(2));
    }
    const std::string digest = Sha256Hex(m.provenance);
    static const QRegularExpression kId(QStringLiteral("/ID\\s*\\[\\s*<([0-9A-Fa-f]+)>\\s*<([0-9A-Fa-f]+)>"));
    const QRegularExpressionMatch id = kId.match(QString::fromLatin1(pdf));
    QByteArray idText;
    if (id.hasMatch()) {
        for (int part = 1; part <= 2; ++part) {
            const qsizetype length = id.capturedLength(part);
            QByteArray hex = QByteArray::fromStdString(digest).left(length);
            while (hex.size() < length) hex += QByteArray::fromStdString(digest).left(length - hex.size());
            pdf.replace(id.capturedStart(part), length, hex);
        }
        idText = pdf.mid(id.capturedStart(0), id.capturedEnd(0) - id.capturedStart(0)) + "]";
    }

    // The update: a new information dictionary and a trailer naming it.
    const qsizetype startxref = pdf.lastIndexOf("startxref");
    const qsizetype trailer = pdf.lastIndexOf("trailer");
    if (startxref < 0 || trailer < 0) return pdf;
    static const QRegularExpression kNumber(QStringLiteral("startxref\\s+(\\d+)"));
    static const QRegularExpression kSize(QStringLiteral("/Size\\s+(\\d+)"));
    static const QRegularExpression kRoot(QStringLiteral("/Root\\s+(\\d+\\s+\\d+\\s+R)"));
    const QString tail = QString::fromLatin1(pdf.mid(trailer));
    const QRegularExpressionMatch size = kSize.match(tail), root = kRoot.match(tail);
    const QRegularExpressionMatch previous = kNumber.match(QString::fromLatin1(pdf.mid(startxref)));
    if (!size.hasMatch() || !root.hasMatch() || !previous.hasMatch()) return pdf;
    const int object = size.captured(1).toInt();
    if (!pdf.endsWith('\n')) pdf += '\n';
    const qsizetype at = pdf.size();
    pdf += QByteArray::number(object) + " 0 obj\n<<\n/Title " + PdfText(m.title) + "\n/Creator " +
           PdfText(m.software) + "\n/Producer " + PdfText(m.software) + "\n/Subject " + PdfText(m.source) +
           "\n/CreationDate (" + date + "Z)\n>>\nendobj\n";
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 1\n0000000000 65535 f \n" + QByteArray::number(object) + " 1\n" +
           QByteArray::number(at).rightJustified(10, '0') + " 00000 n \ntrailer\n<<\n/Size " +
           QByteArray::number(object + 1) + "\n/Root " + root.captured(1).toLatin1() + "\n/Info " +
           QByteArray::number(object) + " 0 R\n" + (idText.isEmpty() ? QByteArray() : idText + "\n") + "/Prev " +
           previous.captured(1).toLatin1() + "\n>>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

// --- SVG -----------------------------------------------------------------

// Qt's SVG writer leaves the smoothing of the cell image to the viewer;
// asking for square pixels keeps every cell sharp when zoomed.
QByteArray SharpImages(QByteArray svg) {
    svg.replace("<image ", "<image style=\"image-rendering:pixelated\" ");
    return svg;
}

// XML forbids the control characters other than tab, line feed and carriage
// return, and the characters U+FFFE and U+FFFF, even escaped; Qt's SVG
// writer passes them on from a header, a legend text, a units text or a file
// name. Each becomes U+FFFD, the character that stands for one that cannot
// be shown. In UTF-8 no byte below 0x20 is part of another character, so the
// bytes can be replaced where they stand.
QByteArray XmlCharactersOnly(QByteArray svg) {
    static const QByteArray kReplacement("\xEF\xBF\xBD");
    QByteArray out;
    qsizetype from = 0;
    for (qsizetype i = 0; i < svg.size(); ++i) {
        const auto c = static_cast<unsigned char>(svg[i]);
        qsizetype length = 0;
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') length = 1;
        else if (c == 0xEF && i + 2 < svg.size() && static_cast<unsigned char>(svg[i + 1]) == 0xBF &&
                 (static_cast<unsigned char>(svg[i + 2]) & 0xFE) == 0xBE)
            length = 3;
        if (length == 0) continue;
        if (out.isEmpty()) out.reserve(svg.size() + 16);
        out.append(svg.constData() + from, i - from);
        out.append(kReplacement);
        from = i + length;
        i += length - 1;
    }
    if (from == 0) return svg;
    out.append(svg.constData() + from, svg.size() - from);
    return out;
}

constexpr const char* kSvgMetadataStart = "<metadata id=\"pelorin-provenance\">";

// The record as the first child of the root element.
QByteArray AddSvgMetadata(QByteArray svg, const std::string& json) {
    const qsizetype root = svg.indexOf("<svg");
    const qsizetype end = root < 0 ? -1 : svg.indexOf('>', root);
    if (end < 0) return svg;
    svg.insert(end + 1, "\n" + QByteArray(kSvgMetadataStart) + XmlEscaped(json) + "</metadata>");
    return svg;
}

// The record and where it came from, in the order a reader lists them.
QByteArray WithPngTexts(QByteArray png, const FileMetadata& m) {
    png = AddPngText(std::move(png), kProvenanceKey, m.provenance, true);
    png = AddPngText(std::move(png), "Source", m.source);
    return AddPngText(std::move(png), "Software", m.software);
}

void ThrowNotDrawn(const std::string& path) { throw PelorinError("The figure could not be drawn", path, 0, PelorinError::Kind::Io); }

std::string LowerExtension(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string extension = path.substr(dot);
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return extension;
}

void RefuseOtherName(const std::string& path, DocumentFormat format) {
    const std::string extension = LowerExtension(path);
    const std::string wanted = DocumentExtension(format);
    // A name without an ending is the caller's to choose.
    if (extension.empty() || extension == wanted) return;
    throw PelorinError("The name ends in " + extension + ", but the file would be " + wanted.substr(1) +
                           ": name it with " + wanted + " or choose the format its ending names",
                       path, 0, PelorinError::Kind::Refused);
}

void Commit(const QByteArray& bytes, const std::string& path, bool flushToDisk, const std::string& failure) {
    OutputFile out(path, failure);
    out.write(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    out.commit(flushToDisk);
}

}  // namespace

const char* DocumentExtension(DocumentFormat format) {
    switch (format) {
    case DocumentFormat::Pdf: return ".pdf";
    case DocumentFormat::Svg: return ".svg";
    case DocumentFormat::Png: return ".png";
    case DocumentFormat::Bmp: return ".bmp";
    }
    return "";
}

QByteArray AddPngText(QByteArray png, const std::string& keyword, const std::string& text, bool international) {
    // After the signature and the header chunk, which always comes first.
    if (png.size() < kPngSignature + 12) return png;
    const qsizetype at = kPngSignature + 12 + BigEndianAt(png, kPngSignature);
    QByteArray chunk;
    QByteArray data = QByteArray::fromStdString(keyword.substr(0, 79));
    if (!international && PlainText(text)) {
        chunk = "tEXt";
        data += '\0' + QByteArray::fromStdString(text);
    } else {
        chunk = "iTXt";
        // No compression, no language tag, no translated keyword.
        data += QByteArray("\0\0\0\0\0", 5) + QByteArray::fromStdString(text);
    }
    chunk += data;
    QByteArray whole;
    AppendBigEndian(whole, static_cast<std::uint32_t>(data.size()));
    whole += chunk;
    AppendBigEndian(whole, Crc32(chunk));
    png.insert(at, whole);
    return png;
}

std::string ProvenanceOfDocument(const QByteArray& bytes) {
    static const QByteArray kPng("\x89PNG\r\n\x1a\n", 8);
    const QByteArray key("pelorin:provenance");
    if (bytes.startsWith(kPng)) {
        for (qsizetype at = kPngSignature; at + 12 <= bytes.size();) {
            const qsizetype length = BigEndianAt(bytes, at);
            if (length < 0 || at + 12 + length > bytes.size()) break;
            const QByteArray type = bytes.mid(at + 4, 4);
            const QByteArray data = bytes.mid(at + 8, length);
            if ((type == "iTXt" || type == "tEXt") && data.startsWith(key + '\0')) {
                if (type == "tEXt") return data.mid(key.size() + 1).toStdString();
                // keyword \0, compression flag and method, language \0, translated keyword \0
                qsizetype p = key.size() + 1;
                if (p + 2 > data.size() || data[p] != '\0') return {};
                p += 2;
                for (int field = 0; field < 2; ++field) {
                    p = data.indexOf('\0', p);
                    if (p < 0) return {};
                    ++p;
                }
                return data.mid(p).toStdString();
            }
            if (type == "IEND") break;
            at += 12 + length;
        }
        return {};
    }
    // PDF (XMP) and SVG: the record is an element's escaped text.
    for (const QByteArray& start : {QByteArray("<pelorin:provenance>"), QByteArray(kSvgMetadataStart)}) {
        const qsizetype from = bytes.indexOf(start);
        if (from < 0) continue;
        const qsizetype to = bytes.indexOf('<', from + start.size());
        if (to < 0) return {};
        QString text = QString::fromUtf8(bytes.mid(from + start.size(), to - from - start.size()));
        text.replace(QStringLiteral("&lt;"), QStringLiteral("<"))
            .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
            .replace(QStringLiteral("&quot;"), QStringLiteral("\""))
            .replace(QStringLiteral("&#39;"), QStringLiteral("'"))
            .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
        return text.toStdString();
    }
    return {};
}

QByteArray EncodeDocument(const PaintDocument& paint, QSize page, DocumentFormat format, int scale,
                          const FileMetadata& metadata, const std::string& path) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    const bool record = !metadata.provenance.empty();
    switch (format) {
    case DocumentFormat::Pdf: {
        QPdfWriter pdf(&buffer);
        // One unit a screen pixel: 96 per inch, the page the pictures' size.
        pdf.setResolution(96);
        pdf.setPageSize(QPageSize(QSizeF(page.width() * 0.75, page.height() * 0.75), QPageSize::Point, QString(),
                                  QPageSize::ExactMatch));
        pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
        pdf.setCreator(QStringLiteral("Pelorin"));
        if (record) {
            pdf.setTitle(QString::fromStdString(metadata.title));
            pdf.setDocumentXmpMetadata(XmpPacket(metadata));
        }
        if (!paint(pdf, 1)) ThrowNotDrawn(path);
        buffer.close();
        // A map of a few hundred colours at one pixel per cell: a palette
        // and an index per pixel instead of three bytes of colour.
        bytes = IndexedPdfImages(bytes);
        if (record) bytes = StampPdf(bytes, metadata);
        break;
    }
    case DocumentFormat::Svg: {
        QSvgGenerator svg;
        svg.setOutputDevice(&buffer);
        svg.setSize(page);
        svg.setViewBox(QRect(QPoint(0, 0), page));
        svg.setResolution(96);
        svg.setTitle(QString::fromStdString(metadata.title));
        if (!paint(svg, 1)) ThrowNotDrawn(path);
        buffer.close();
        bytes = XmlCharactersOnly(SharpImages(bytes));
        if (record) bytes = AddSvgMetadata(bytes, metadata.provenance);
        break;
    }
    case DocumentFormat::Png:
    case DocumentFormat::Bmp: {
        const int s = std::clamp(scale, 1, 8);
        QImage image = NewImage(page * s, QImage::Format_RGB32);
        image.fill(Qt::white);
        if (!paint(image, s)) ThrowNotDrawn(path);
        if (!image.save(&buffer, format == DocumentFormat::Png ? "PNG" : "BMP")) ThrowNotDrawn(path);
        buffer.close();
        if (record && format == DocumentFormat::Png) bytes = WithPngTexts(bytes, metadata);
        break;
    }
    }
    return bytes;
}

void WriteDocument(const PaintDocument& paint, QSize page, const std::string& path, DocumentFormat format, int scale,
                   const FileMetadata& metadata, bool flushToDisk, const std::string& failure) {
    RefuseOtherName(path, format);
    Commit(EncodeDocument(paint, page, format, scale, metadata, path), path, flushToDisk, failure);
}

void WriteImage(const QImage& image, const std::string& path, DocumentFormat format, const FileMetadata& metadata,
                bool flushToDisk, const std::string& failure) {
    const char* type = format == DocumentFormat::Png ? "PNG" : "BMP";
    if (format == DocumentFormat::Png && !metadata.provenance.empty()) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, type))
            throw PelorinError(failure + " (the picture could not be encoded)", path, 0, PelorinError::Kind::Io);
        buffer.close();
        Commit(WithPngTexts(bytes, metadata), path, flushToDisk, failure);
        return;
    }
    OutputFile out(path, failure);
    // Streamed to the file: no second copy of the picture in memory.
    QFile file;
    errno = 0;
    if (!file.open(out.fd(), QIODevice::WriteOnly, QFileDevice::DontCloseHandle)) out.fail(errno ? errno : EIO);
    errno = 0;
    if (!image.save(&file, type) || !file.flush()) {
        // The system's reason (no space, no permission) tells the user what
        // to change; an image the encoder refused has none.
        if (file.error() != QFileDevice::NoError) out.fail(errno ? errno : EIO);
        out.fail(std::string("the picture could not be encoded"));
    }
    file.close();
    out.commit(flushToDisk);
}

}  // namespace pelorin
