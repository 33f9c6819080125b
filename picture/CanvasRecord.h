#pragma once

#include "core/Constants.h"

#include <QRect>

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace pelorin {

// One drawing call of a Canvas, in picture pixels, kept so the same drawing
// can be painted again at any resolution (figures).
struct DrawOp {
    enum Kind : std::uint8_t {
        Fill,   // rectangle x1..x2 by y1..y2 in one colour (pen)
        Box,    // rectangle outlined in pen, filled with brush
        Line,   // from (x1, y1) up to, not including, (x2, y2) in pen
        Point,  // the pixel (x1, y1) in pen
        Text,   // text with its top-left corner at (x1, y1), black on a box of brush
                // reaching to (x2, y2)
    };
    Kind kind = Fill;
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    Color pen = clBlack;
    Color brush = clWhite;
    std::string text;
};

// The drawing calls that still show on a canvas. A fill that covers the
// whole canvas forgets everything before it, and a fill of exactly the same
// rectangle as an earlier one hides that one, so repainting the same cells
// (every animation frame) does not make the record grow. So does a line
// drawn again over the same pixels, and a text whose box covers an earlier
// text's box from the same corner. Calls wholly outside the canvas are not
// kept: a climate file of 300,000 records marks at most a few thousand
// places. Fills inside the cell area are the data cells, which a figure
// paints from the data itself, so they are not kept.
class CanvasRecord {
public:
    CanvasRecord(int width, int height, QRect cellArea) : width_(width), height_(height), cellArea_(cellArea) {}

    void rectangle(int x1, int y1, int x2, int y2, Color pen, Color brush);
    void line(int x1, int y1, int x2, int y2, Color pen);
    void point(int x, int y, Color pen);
    // `width` and `height`: the text's box, which the brush fills.
    void text(int x, int y, std::string_view utf8, Color brush, int width, int height);

    // The calls that show, in drawing order.
    std::vector<DrawOp> ops() const;
    QRect cellArea() const { return cellArea_; }

private:
    void add(DrawOp op);
    void compact();
    bool outside(int x1, int y1, int x2, int y2) const {
        return x2 <= 0 || y2 <= 0 || x1 >= width_ || y1 >= height_;
    }
    // The latest call of its kind at a place hides the earlier ones it covers.
    using Place = std::tuple<int, int, int, int, int>;
    static Place PlaceOf(const DrawOp& op);
    void replaceAt(const DrawOp& op);

    int width_, height_;
    QRect cellArea_;
    std::vector<DrawOp> ops_;
    std::vector<bool> hidden_;
    std::size_t hiddenCount_ = 0;
    std::map<Place, std::size_t> latestAt_;  // place -> its latest fill or line
    // corner -> the texts there that still show, widest first
    std::map<std::pair<int, int>, std::vector<std::size_t>> textsAt_;
};

}  // namespace pelorin
