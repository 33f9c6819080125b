#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <cstdint>
#include <functional>
#include <string>

class QPaintDevice;

namespace pelorin {

// The file formats of pictures, figures and plots.
enum class DocumentFormat { Pdf, Svg, Png, Bmp };

// The name ending of a format, with its dot.
const char* DocumentExtension(DocumentFormat format);

// What a file says about itself beside its drawing. With a provenance
// record the file carries it: a PNG in text chunks (Software, Source, and
// the record in an iTXt chunk "pelorin:provenance"), a PDF in its document
// information (Creator, Producer, Subject) and its XMP metadata, an SVG in a
// <metadata> element. A BMP carries nothing. Without a record a file is
// written as it always was.
struct FileMetadata {
    std::string title;       // an SVG's or PDF's title
    std::string software;    // "pelorin-render 0.1"
    std::string source;      // the command that made it, as one line
    std::string provenance;  // the record's JSON text, empty for none
    std::int64_t time = 0;   // the time of making, seconds since 1970 (the PDF's dates)
};

// Draws a document on `device`, whose units are page pixels; a raster is
// `scale` times the page and the painter must be scaled so. Returns false
// when the painter could not begin on the device.
using PaintDocument = std::function<bool(QPaintDevice& device, int scale)>;

// The bytes of the document of page size `page` in `format`, with its
// metadata. A raster is `scale` (1 to 8) times the page. Throws
// PelorinError naming `path` when it cannot be drawn.
QByteArray EncodeDocument(const PaintDocument& paint, QSize page, DocumentFormat format, int scale,
                          const FileMetadata& metadata, const std::string& path);

// The one writer of pictures, figures and plots: encodes, adds the
// metadata and writes through OutputFile, complete or not at all. A name
// whose ending says another format (`view.jpg` for a PDF) is refused with a
// message rather than filled with bytes of another kind. `failure` starts
// the message of a file that cannot be written. `flushToDisk` as
// OutputFile::commit's.
void WriteDocument(const PaintDocument& paint, QSize page, const std::string& path, DocumentFormat format, int scale,
                   const FileMetadata& metadata, bool flushToDisk, const std::string& failure);

// Writes a finished raster as PNG or BMP the same way. Without a record the
// image is streamed to the file (no second copy in memory).
void WriteImage(const QImage& image, const std::string& path, DocumentFormat format, const FileMetadata& metadata,
                bool flushToDisk, const std::string& failure);

// Adds a text chunk to PNG bytes, after the header chunk: tEXt where the
// text is printable ASCII, iTXt (UTF-8, uncompressed) otherwise or when
// `international` asks for it.
QByteArray AddPngText(QByteArray png, const std::string& keyword, const std::string& text,
                      bool international = false);

// The record of a PNG's "pelorin:provenance" chunk, a PDF's XMP packet or an
// SVG's <metadata>: the JSON text, or empty when the bytes carry none.
std::string ProvenanceOfDocument(const QByteArray& bytes);

}  // namespace pelorin
