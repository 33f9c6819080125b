/*
 * Rewrites the RGB images of a PDF that have at most 256 colours as palette images, and leaves the
 * rest of the document byte for byte. IndexedPdfImages cuts the file into objects by its
 * cross-reference table, picks the streams it can convert, and passes their data to Indexed. That
 * inflates the pixels twice: the first pass fills a ColourTable and checks the size, the second
 * writes indexes into a new deflate stream. Object numbers stay, but offsets shift, so the table
 * and its start position are written anew at the end.
 */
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

// The limit keeps an index within one byte, as rank_ and the 8-bit rows need.
constexpr int kMaxColours = 256;

// Reads the integer behind the first occurrence of `key`, skipping spaces. Parsing stops at the
// first character that is no digit, so "/Length 12 0 R" gives 12, the object number. No key or no
// number gives nullopt.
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

// Flate data inflated piece by piece.
class Inflater {
public:
    // Keeps a pointer into `data`, which must outlive the inflater. The const_cast serves zlib's
    // non-const next_in; inflate does not write to its input.
    explicit Inflater(QByteArrayView data) {
        ok_ = inflateInit(&z_) == Z_OK;
        z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
        z_.avail_in = uInt(data.size());
    }
    ~Inflater() {
        if (ok_) inflateEnd(&z_);
    }
    // zlib's internal state belongs to this one z_stream, so a copy would end it twice.
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    // The next `n` bytes; false when the data ends before or is damaged.
    bool read(unsigned char* out, std::size_t n) {
        if (!ok_) return false;
        z_.next_out = out;
        z_.avail_out = uInt(n);
        // One call may fill just part of the row, so it goes on until the row is full. A stream
        // that ends early breaks out with room left, which the return reports as false.
        while (z_.avail_out > 0) {
            const int rc = inflate(&z_, Z_NO_FLUSH);
            if (rc == Z_STREAM_END) break;
            if (rc != Z_OK) return false;
        }
        return z_.avail_out == 0;
    }
    // True when the data holds nothing more.
    bool atEnd() {
        // Offers room for a single byte. At the true end inflate reports Z_STREAM_END and leaves
        // that byte unused; a surplus pixel byte would take it. The call may consume data, so it
        // belongs after the last read.
        unsigned char extra = 0;
        if (!ok_) return false;
        z_.next_out = &extra;
        z_.avail_out = 1;
        return inflate(&z_, Z_NO_FLUSH) == Z_STREAM_END && z_.avail_out == 1;
    }

private:
    z_stream z_{};
    bool ok_ = false;
};

// Integer weights summing to 1000, so the largest result, 255000 for white, fits easily. Pure
// green gives 149685, pure red 76245.
std::uint32_t Luminance(std::uint32_t c) { return 299 * (c >> 16) + 587 * ((c >> 8) & 255) + 114 * (c & 255); }

// Packs pixel `i` as 0xRRGGBB. The top byte stays zero, so 0xffffffff equals no colour and can
// stand for "none yet".
std::uint32_t ColourAt(const unsigned char* rgb, std::size_t i) {
    return (std::uint32_t{rgb[3 * i]} << 16) | (std::uint32_t{rgb[3 * i + 1]} << 8) | rgb[3 * i + 2];
}

// The colours met, at most 256, in an open-addressed table; neighbouring
// pixels mostly repeat, so the last colour is tried first.
class ColourTable {
public:
    // Zero is a valid index into colors_, so free slots need -1.
    ColourTable() { slot_.fill(-1); }

    // False when a 257th colour comes.
    bool add(const unsigned char* rgb, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint32_t c = ColourAt(rgb, i);
            if (c == last_) continue;
            last_ = c;
            const std::size_t h = find(c);
            if (slot_[h] >= 0) continue;
            // Checked before inserting, so at most 256 of the 1024 slots fill up and the probing
            // in find() meets a free one.
            if (colors_.size() == kMaxColours) return false;
            slot_[h] = std::int16_t(colors_.size());
            keys_[h] = c;
            colors_.push_back(c);
        }
        return true;
    }
    // The colours by luminance (then by value), so that the indexes of a map
    // whose colours brighten along its scale follow the scale and
    // neighbouring cells of close values get close indexes.
    std::vector<std::uint32_t> order() {
        std::vector<std::uint32_t> sorted = colors_;
        std::sort(sorted.begin(), sorted.end(), [](std::uint32_t a, std::uint32_t b) {
            return Luminance(a) != Luminance(b) ? Luminance(a) < Luminance(b) : a < b;
        });
        // slot_ holds the order of arrival, and rank_ turns that into the sorted position. If
        // white came first and black second, rank_[0] becomes 1 and rank_[1] becomes 0. It must
        // run after the last add() and before index().
        for (std::size_t k = 0; k < sorted.size(); ++k) rank_[std::size_t(slot_[find(sorted[k])])] = std::uint8_t(k);
        return sorted;
    }
    // The index in order() of each of n pixels.
    void index(const unsigned char* rgb, std::size_t n, unsigned char* out) {
        // Every pixel's colour must have been added before: an unknown one would find a slot of -1
        // and read outside rank_.
        std::uint32_t last = 0xffffffffu;
        std::uint8_t index = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint32_t c = ColourAt(rgb, i);
            if (c != last) {
                last = c;
                index = rank_[std::size_t(slot_[find(c)])];
            }
            out[i] = index;
        }
    }

private:
    std::size_t find(std::uint32_t c) const {
        // The product wraps at 32 bits and its top 10 bits pick a slot from 0 to 1023. Collisions
        // step to the next slot, wrapping at the end. The result is either the colour's slot or
        // the free one where it belongs.
        std::size_t h = (c * 2654435761u) >> 22;
        while (slot_[h] >= 0 && keys_[h] != c) h = (h + 1) & 1023;
        return h;
    }
    // Meaningful where slot_ is not negative.
    std::array<std::uint32_t, 1024> keys_{};
    std::array<std::int16_t, 1024> slot_{};
    std::array<std::uint8_t, kMaxColours> rank_{};
    std::vector<std::uint32_t> colors_;
    std::uint32_t last_ = 0xffffffffu;
};

// PDF allows 1, 2, 4 or 8 bits here, so five colours already take 4.
int BitsFor(std::size_t colours) {
    if (colours <= 2) return 1;
    if (colours <= 4) return 2;
    if (colours <= 16) return 4;
    return 8;
}

// The RGB image `data` (Flate) as its colours and the deflated rows of their
// `bits`-bit indexes, each row led by the PNG filter type and starting on a
// byte: Sub for 8 bits (each index less its left neighbour's), None for
// fewer. Deflated with run-length matching, which suits the small
// differences of neighbouring cells better than long matches. Two passes
// over the inflated rows, one row in memory at a time. Nothing past 256
// colours or for data not of width x height pixels.
struct IndexedImage {
    // 0xRRGGBB values, at the position their index names.
    std::vector<std::uint32_t> colours;
    int bits = 8;
    QByteArray data;
};
std::optional<IndexedImage> Indexed(QByteArrayView flate, qint64 width, qint64 height) {
    const std::size_t w = std::size_t(width);
    std::vector<unsigned char> rgb(3 * w), indexes(w);
    ColourTable table;
    {
        // Stops at the 257th colour, before any deflating. atEnd() then refuses data longer than
        // height rows.
        Inflater in(flate);
        for (qint64 y = 0; y < height; ++y)
            if (!in.read(rgb.data(), rgb.size()) || !table.add(rgb.data(), w)) return std::nullopt;
        if (!in.atEnd()) return std::nullopt;
    }
    IndexedImage out;
    out.colours = table.order();
    out.bits = BitsFor(out.colours.size());
    const int bits = out.bits, perByte = 8 / bits;
    z_stream z{};
    if (deflateInit2(&z, 9, Z_DEFLATED, 15, 9, Z_RLE) != Z_OK) return std::nullopt;
    // The filter byte plus the row rounded up to whole bytes: 10 pixels of 4 bits need (40 + 7) /
    // 8 + 1 = 6.
    std::vector<unsigned char> line(std::size_t((width * bits + 7) / 8 + 1));
    std::array<unsigned char, 65536> chunk{};
    Inflater in(flate);
    bool ok = true;
    for (qint64 y = 0; y < height && ok; ++y) {
        ok = in.read(rgb.data(), rgb.size());
        table.index(rgb.data(), w, indexes.data());
        // The packed indexes are OR-ed in, so the previous row must be cleared. This also sets
        // filter type 0 (None) and zeroes the padding bits.
        std::fill(line.begin(), line.end(), 0);
        if (bits == 8) {
            line[0] = 1;
            line[1] = indexes[0];
            // The difference wraps modulo 256: 3 after 5 is stored as 254, and the reader's 5 +
            // 254 gives 3 again.
            for (std::size_t x = 1; x < w; ++x) line[x + 1] = static_cast<unsigned char>(indexes[x] - indexes[x - 1]);
        } else {
            // The leftmost pixel takes the highest bits. With 2 bits, pixel 5 goes to line[2],
            // shifted left by 8 - 2 * 2 = 4.
            for (std::size_t x = 0; x < w; ++x)
                line[1 + x / perByte] |= static_cast<unsigned char>(indexes[x] << (8 - bits * (1 + x % perByte)));
        }
        z.next_in = line.data();
        z.avail_in = uInt(line.size());
        // Z_FINISH with the last row makes deflate write out what it still holds and close the
        // stream.
        const int flush = y + 1 == height ? Z_FINISH : Z_NO_FLUSH;
        // A completely filled chunk may mean more output is waiting, so it repeats until room is
        // left.
        do {
            z.next_out = chunk.data();
            z.avail_out = uInt(chunk.size());
            deflate(&z, flush);
            out.data.append(reinterpret_cast<const char*>(chunk.data()), qsizetype(chunk.size() - z.avail_out));
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    if (!ok) return std::nullopt;
    return out;
}

// A PDF hex string, six digits a colour: 0xff8000 alone becomes <ff8000>.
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

// An object's bytes in the file, from `offset` up to but excluding `end`.
struct Object {
    int number = 0;
    qsizetype offset = 0;
    qsizetype end = 0;
};

}  // namespace

// Returns the input unchanged when its layout is not the expected one or no image qualifies; an
// unsuitable image is skipped alone.
QByteArray IndexedPdfImages(const QByteArray& pdf) {
    // The one table Qt writes: "xref", "0 N", N entries.
    const qsizetype xref = pdf.lastIndexOf("\nxref\n");
    // A second table would mean objects this one does not list, so the file is left as it is.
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
        // An entry is a 10-digit offset, a 5-digit generation and, at position 17, 'n' for in use
        // or 'f' for free.
        if (e[17] != 'n') continue;
        objects.push_back({i, qsizetype(e.left(10).toLongLong()), 0});
    }
    if (objects.empty()) return pdf;
    // Sorted by position, an object ends where the next begins, and the last ends at the "xref"
    // keyword.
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
        // The tests include the line ends because the replacements below search for the same text.
        // Existing DecodeParms would mean rows that are not plain RGB after inflating.
        if (!dict.contains(QByteArrayView("/Subtype /Image")) ||
            !dict.contains(QByteArrayView("/ColorSpace /DeviceRGB\n")) ||
            !dict.contains(QByteArrayView("/BitsPerComponent 8\n")) ||
            !dict.contains(QByteArrayView("/Filter /FlateDecode\n")) || dict.contains(QByteArrayView("/DecodeParms")))
            continue;
        const auto width = NumberAfter(dict, "/Width"), height = NumberAfter(dict, "/Height");
        const auto lengthObject = NumberAfter(dict, "/Length");
        if (!width || !height || !lengthObject || *width <= 0 || *height <= 0) continue;
        // The length must be a reference such as "12 0 R"; a direct length would be mistaken for
        // an object number.
        const Object* lengthObj = byNumber(int(*lengthObject));
        if (!lengthObj || !dict.contains(QByteArray("/Length " + QByteArray::number(*lengthObject) + " 0 R")))
            continue;
        const QByteArrayView lengthChunk = chunk(*lengthObj);
        const qsizetype value = lengthChunk.indexOf(QByteArrayView("obj\n"));
        if (value < 0) continue;
        const auto length = NumberAfter(lengthChunk.sliced(value), "obj\n");
        // Skips the 10 bytes of ">>\nstream\n".
        const qsizetype dataStart = dictEnd + 10;
        if (!length || *length < 0 || dataStart + *length > c.size()) continue;
        // A row is held three times over; Qt's own images stay far below.
        if (*width > (qint64{1} << 24) || *height > (qint64{1} << 24)) continue;
        const std::optional<IndexedImage> indexed = Indexed(c.sliced(dataStart, *length), *width, *height);
        if (!indexed) continue;
        const int bits = indexed->bits;
        const QByteArray& data = indexed->data;
        QByteArray head = c.first(dictEnd).toByteArray();
        // The number before the palette is the highest index, one less than the count of colours.
        head.replace("/ColorSpace /DeviceRGB\n", "/ColorSpace [/Indexed /DeviceRGB " +
                                                     QByteArray::number(qsizetype(indexed->colours.size()) - 1) + " " +
                                                     HexPalette(indexed->colours) + "]\n");
        head.replace("/BitsPerComponent 8\n", "/BitsPerComponent " + QByteArray::number(bits) + "\n");
        // Predictor 15 tells the reader that rows start with a PNG filter byte; without it those
        // bytes would show as pixels.
        head += "/DecodeParms << /Predictor 15 /Colors 1 /BitsPerComponent " + QByteArray::number(bits) +
                " /Columns " + QByteArray::number(*width) + " >>\n";
        // After the stream's data comes what followed it ("\nendstream ...").
        replaced.emplace_back(o.number, head + ">>\nstream\n" + data + c.sliced(dataStart + *length).toByteArray());
        // The new stream has another size, so its length object must change with it.
        replaced.emplace_back(lengthObj->number,
                              QByteArray::number(lengthObj->number) + " 0 obj\n" + QByteArray::number(data.size()) +
                                  "\nendobj\n");
    }
    if (replaced.empty()) return pdf;

    QByteArray out;
    out.reserve(pdf.size());
    out += pdf.first(objects.front().offset);
    // Numbers left at -1 belong to free entries.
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
        // Table entries must be exactly 20 bytes, line end included, since readers find them by
        // multiplication.
        if (offsets[std::size_t(i)] < 0)
            out += lines[i + 1].left(20).leftJustified(19) + "\n";
        else
            out += QByteArray::number(offsets[std::size_t(i)]).rightJustified(10, '0') + " 00000 n \n";
    }
    // The trailer dictionary stays valid because neither object numbers nor their count changed;
    // startxref alone needs the new position.
    const QByteArray tail = pdf.mid(trailer);
    const qsizetype start = tail.indexOf("startxref");
    if (start < 0) return pdf;
    out += tail.first(start) + "startxref\n" + QByteArray::number(newXref) + "\n%%EOF\n";
    return out;
}

}  // namespace pelorin
