#include "picture/PdfImages.h"

#include <QByteArrayView>
#include <QList>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <optional>
#include <vector>

#include <zlib.h>

namespace pelorin {

namespace {

constexpr int kMaxColours = 256;

std::optional<qint64> NumberAfter(QByteArrayView text, QByteArrayView key) {
    const qsizetype at = text.indexOf(key);
    if (at < 0) return std::nullopt;
    const char* p = text.data() + at + key.size();
    const char* end = text.data() + text.size();
    while (p < end && *p == ' ') ++p;
    qint64 v = 0;
    const auto [next, ec] = std::from_chars(p, end, v);
    if (ec != std::errc() || next == p) return std::nullopt;
    return v;
}

// The Flate data of `size` bytes, inflated; empty when it is not that long.
QByteArray Inflated(QByteArrayView data, qint64 size) {
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return {};
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    const int rc = inflate(&z, Z_FINISH);
    const bool whole = rc == Z_STREAM_END && z.avail_out == 0;
    inflateEnd(&z);
    return whole ? out : QByteArray();
}

std::uint32_t Luminance(std::uint32_t c) { return 299 * (c >> 16) + 587 * ((c >> 8) & 255) + 114 * (c & 255); }

// The colours of the RGB raster `rgb`, at most 256, ordered by luminance
// (then by value) so that the indexes of a map whose colours brighten along
// its scale follow the scale, and neighbouring cells of close values get
// close indexes; the raster is turned into their indexes in place (its
// first third). Nothing past 256 colours, the raster then unchanged.
std::optional<std::vector<std::uint32_t>> IndexInPlace(QByteArray& rgb) {
    auto* p = reinterpret_cast<unsigned char*>(rgb.data());
    const std::size_t n = static_cast<std::size_t>(rgb.size()) / 3;
    const auto colourAt = [p](std::size_t i) {
        return (std::uint32_t{p[3 * i]} << 16) | (std::uint32_t{p[3 * i + 1]} << 8) | p[3 * i + 2];
    };
    // An open-addressed table of the colours met; neighbouring pixels mostly
    // repeat, so the last colour is tried first.
    std::array<std::uint32_t, 1024> keys{};
    std::array<std::int16_t, 1024> slot{};
    slot.fill(-1);
    std::vector<std::uint32_t> found;
    std::uint32_t last = 0xffffffffu;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t c = colourAt(i);
        if (c == last) continue;
        last = c;
        std::size_t h = (c * 2654435761u) >> 22;
        while (slot[h] >= 0 && keys[h] != c) h = (h + 1) & 1023;
        if (slot[h] >= 0) continue;
        if (found.size() == kMaxColours) return std::nullopt;
        slot[h] = std::int16_t(found.size());
        keys[h] = c;
        found.push_back(c);
    }
    std::vector<std::uint32_t> colours = found;
    std::sort(colours.begin(), colours.end(), [](std::uint32_t a, std::uint32_t b) {
        return Luminance(a) != Luminance(b) ? Luminance(a) < Luminance(b) : a < b;
    });
    std::array<std::uint8_t, kMaxColours> rank{};
    for (std::size_t k = 0; k < colours.size(); ++k)
        rank[std::size_t(std::find(found.begin(), found.end(), colours[k]) - found.begin())] = std::uint8_t(k);
    last = 0xffffffffu;
    std::uint8_t index = 0;
    // Index i lands at byte i, never past the pixel 3i it is read from.
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t c = colourAt(i);
        if (c != last) {
            last = c;
            std::size_t h = (c * 2654435761u) >> 22;
            while (keys[h] != c) h = (h + 1) & 1023;
            index = rank[std::size_t(slot[h])];
        }
        p[i] = index;
    }
    return colours;
}

int BitsFor(std::size_t colours) {
    if (colours <= 2) return 1;
    if (colours <= 4) return 2;
    if (colours <= 16) return 4;
    return 8;
}

// The indexes (one byte each, row-major) as rows of `bits`-bit indexes, each
// row led by the PNG filter type and starting on a byte: Sub for 8 bits
// (each index less its left neighbour's), None for fewer. Deflated row by
// row with run-length matching, which suits the small differences of
// neighbouring cells better than long matches.
QByteArray DeflatedRows(const unsigned char* indexes, qint64 width, qint64 height, int bits) {
    z_stream z{};
    if (deflateInit2(&z, 9, Z_DEFLATED, 15, 9, Z_RLE) != Z_OK) return {};
    const qint64 rowBytes = (width * bits + 7) / 8;
    std::vector<unsigned char> line(std::size_t(rowBytes + 1));
    QByteArray out;
    std::array<unsigned char, 65536> chunk{};
    const int perByte = 8 / bits;
    for (qint64 y = 0; y < height; ++y) {
        const unsigned char* row = indexes + y * width;
        std::fill(line.begin(), line.end(), 0);
        if (bits == 8) {
            line[0] = 1;
            line[1] = row[0];
            for (qint64 x = 1; x < width; ++x) line[std::size_t(x + 1)] = static_cast<unsigned char>(row[x] - row[x - 1]);
        } else {
            for (qint64 x = 0; x < width; ++x)
                line[std::size_t(1 + x / perByte)] |= static_cast<unsigned char>(row[x] << (8 - bits * (1 + x % perByte)));
        }
        z.next_in = line.data();
        z.avail_in = uInt(line.size());
        const int flush = y + 1 == height ? Z_FINISH : Z_NO_FLUSH;
        do {
            z.next_out = chunk.data();
            z.avail_out = uInt(chunk.size());
            deflate(&z, flush);
            out.append(reinterpret_cast<const char*>(chunk.data()), qsizetype(chunk.size() - z.avail_out));
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    return out;
}

QByteArray HexPalette(const std::vector<std::uint32_t>& colours) {
    QByteArray hex;
    hex.reserve(qsizetype(colours.size() * 6 + 2));
    hex += '<';
    for (std::uint32_t c : colours) {
        const unsigned char rgb[3] = {static_cast<unsigned char>(c >> 16), static_cast<unsigned char>(c >> 8),
                                      static_cast<unsigned char>(c)};
        hex += QByteArray(reinterpret_cast<const char*>(rgb), 3).toHex();
    }
    hex += '>';
    return hex;
}

struct Object {
    int number = 0;
    qsizetype offset = 0;
    qsizetype end = 0;
};

}  // namespace

QByteArray IndexedPdfImages(const QByteArray& pdf) {
    // The one table Qt writes: "xref", "0 N", N entries.
    const qsizetype xref = pdf.lastIndexOf("\nxref\n");
    if (xref < 0 || pdf.indexOf("\nxref\n") != xref) return pdf;
    const qsizetype trailer = pdf.indexOf("trailer", xref);
    if (trailer < 0) return pdf;
    const QList<QByteArray> lines = pdf.mid(xref + 6, trailer - xref - 6).split('\n');
    if (lines.isEmpty() || !lines[0].startsWith("0 ")) return pdf;
    const int count = lines[0].mid(2).trimmed().toInt();
    if (count <= 0 || lines.size() < count + 1) return pdf;
    std::vector<Object> objects;
    for (int i = 0; i < count; ++i) {
        const QByteArray& e = lines[i + 1];
        if (e.size() < 18) return pdf;
        if (e[17] != 'n') continue;
        objects.push_back({i, qsizetype(e.left(10).toLongLong()), 0});
    }
    if (objects.empty()) return pdf;
    std::sort(objects.begin(), objects.end(), [](const Object& a, const Object& b) { return a.offset < b.offset; });
    for (std::size_t i = 0; i < objects.size(); ++i) {
        objects[i].end = i + 1 < objects.size() ? objects[i + 1].offset : xref + 1;
        if (objects[i].offset <= 0 || objects[i].end < objects[i].offset || objects[i].end > pdf.size()) return pdf;
    }
    const auto chunk = [&](const Object& o) { return QByteArrayView(pdf).sliced(o.offset, o.end - o.offset); };
    const auto byNumber = [&](int number) -> const Object* {
        for (const Object& o : objects)
            if (o.number == number) return &o;
        return nullptr;
    };

    // New bodies of the images written again, and of their length objects.
    std::vector<std::pair<int, QByteArray>> replaced;
    for (const Object& o : objects) {
        const QByteArrayView c = chunk(o);
        const qsizetype dictEnd = c.indexOf(QByteArrayView(">>\nstream\n"));
        if (dictEnd < 0) continue;
        const QByteArrayView dict = c.first(dictEnd);
        if (!dict.contains(QByteArrayView("/Subtype /Image")) ||
            !dict.contains(QByteArrayView("/ColorSpace /DeviceRGB\n")) ||
            !dict.contains(QByteArrayView("/BitsPerComponent 8\n")) ||
            !dict.contains(QByteArrayView("/Filter /FlateDecode\n")) || dict.contains(QByteArrayView("/DecodeParms")))
            continue;
        const auto width = NumberAfter(dict, "/Width"), height = NumberAfter(dict, "/Height");
        const auto lengthObject = NumberAfter(dict, "/Length");
        if (!width || !height || !lengthObject || *width <= 0 || *height <= 0) continue;
        const Object* lengthObj = byNumber(int(*lengthObject));
        if (!lengthObj || !dict.contains(QByteArray("/Length " + QByteArray::number(*lengthObject) + " 0 R")))
            continue;
        const QByteArrayView lengthChunk = chunk(*lengthObj);
        const qsizetype value = lengthChunk.indexOf(QByteArrayView("obj\n"));
        if (value < 0) continue;
        const auto length = NumberAfter(lengthChunk.sliced(value), "obj\n");
        const qsizetype dataStart = dictEnd + 10;
        if (!length || *length < 0 || dataStart + *length > c.size()) continue;
        const qint64 raw = *width * *height * 3;
        if (raw > (qint64{1} << 31) - 16) continue;
        QByteArray raster = Inflated(c.sliced(dataStart, *length), raw);
        if (raster.size() != raw) continue;
        const std::optional<std::vector<std::uint32_t>> colours = IndexInPlace(raster);
        if (!colours) continue;
        const int bits = BitsFor(colours->size());
        const QByteArray data =
            DeflatedRows(reinterpret_cast<const unsigned char*>(raster.constData()), *width, *height, bits);
        raster = QByteArray();
        if (data.isEmpty()) continue;
        QByteArray head = c.first(dictEnd).toByteArray();
        head.replace("/ColorSpace /DeviceRGB\n", "/ColorSpace [/Indexed /DeviceRGB " +
                                                     QByteArray::number(qsizetype(colours->size()) - 1) + " " +
                                                     HexPalette(*colours) + "]\n");
        head.replace("/BitsPerComponent 8\n", "/BitsPerComponent " + QByteArray::number(bits) + "\n");
        head += "/DecodeParms << /Predictor 15 /Colors 1 /BitsPerComponent " + QByteArray::number(bits) +
                " /Columns " + QByteArray::number(*width) + " >>\n";
        // After the stream's data comes what followed it ("\nendstream ...").
        replaced.emplace_back(o.number, head + ">>\nstream\n" + data + c.sliced(dataStart + *length).toByteArray());
        replaced.emplace_back(lengthObj->number,
                              QByteArray::number(lengthObj->number) + " 0 obj\n" + QByteArray::number(data.size()) +
                                  "\nendobj\n");
    }
    if (replaced.empty()) return pdf;

    QByteArray out;
    out.reserve(pdf.size());
    out += pdf.first(objects.front().offset);
    std::vector<qsizetype> offsets(std::size_t(count), -1);
    for (const Object& o : objects) {
        offsets[std::size_t(o.number)] = out.size();
        const auto it = std::find_if(replaced.begin(), replaced.end(), [&](const auto& r) { return r.first == o.number; });
        if (it != replaced.end())
            out += it->second;
        else
            out += chunk(o);
    }
    // The table again, with the new offsets; free entries as they were.
    const qsizetype newXref = out.size();
    out += "xref\n0 " + QByteArray::number(count) + "\n";
    for (int i = 0; i < count; ++i) {
        if (offsets[std::size_t(i)] < 0)
            out += lines[i + 1].left(20).leftJustified(19) + "\n";
        else
            out += QByteArray::number(offsets[std::size_t(i)]).rightJustified(10, '0') + " 00000 n \n";
    }
    const QByteArray tail = pdf.mid(trailer);
    const qsizetype start = tail.indexOf("startxref");
    if (start < 0) return pdf;
    out += tail.first(start) + "startxref\n" + QByteArray::number(newXref) + "\n%%EOF\n";
    return out;
}

}  // namespace pelorin
