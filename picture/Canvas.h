#pragma once

#include "core/Constants.h"

#include <QImage>
#include <QRect>
#include <memory>
#include <string_view>

class QFont;

namespace pelorin {

class CanvasRecord;

// A picture raster with the drawing state of one picture control.
//
// Pixel rules the drawing code relies on:
// * a rectangle from (x1, y1) to (x2, y2) is outlined in the pen colour,
//   filled with the brush colour and covers x1 <= x < x2, y1 <= y < y2;
//   it paints nothing when x1 == x2 or y1 == y2;
// * lineTo paints from the current point up to, not including, its end point;
// * textOut puts the text's top-left corner at (x, y), black on a box of the
//   brush colour, in the one pinned picture font;
// * pixel() returns exactly the colour painted there.
// Colours are 0x00BBGGRR. Everything outside the raster is clipped.
class Canvas {
public:
    Canvas(int width, int height);  // starts all white, pen and brush black and white

    int width() const { return width_; }
    int height() const { return height_; }

    void setPenColor(Color c) { pen_ = c; }
    void setBrushColor(Color c) { brush_ = c; }
    Color penColor() const { return pen_; }
    Color brushColor() const { return brush_; }

    void rectangle(int x1, int y1, int x2, int y2);
    void moveTo(int x, int y) { curX_ = x; curY_ = y; }
    void lineTo(int x, int y);
    void textOut(int x, int y, std::string_view utf8);
    int textWidth(std::string_view utf8) const;
    int textHeight() const;

    // The colour at (x, y); -1 (no colour) outside the raster.
    Color pixel(int x, int y) const;
    void setPixel(int x, int y, Color c);

    // The raster as an image (Format_RGB32) for display and saving.
    const QImage& image() const { return raster(); }
    // Changes whenever the pixels may have; 0 while nothing is drawn. Asking
    // makes no raster.
    qint64 cacheKey() const { return image_.cacheKey(); }

    // Keeps the drawing calls from now on besides painting them, so the
    // picture can be drawn again as a figure; fills inside `cellArea` are
    // data cells and are not kept. The pixels stay exactly the same. A copy
    // of the canvas shares the record.
    void startRecording(QRect cellArea = QRect());
    const CanvasRecord* record() const { return record_.get(); }

private:
    void fillSpan(int x1, int x2, int y, Color c);  // clipped, x1 <= x < x2
    void fillBox(int x1, int x2, int y1, int y2, Color c);  // clipped, x1 <= x < x2, y1 <= y < y2
    void putPixel(int x, int y, Color c);           // setPixel without the record
    // The raster is made at its first use: a picture a run never draws on
    // costs no memory, and white on it changes nothing.
    QImage& raster() const;
    int width_, height_;
    mutable QImage image_;
    Color pen_ = clBlack;
    Color brush_ = clWhite;
    int curX_ = 0, curY_ = 0;
    std::shared_ptr<CanvasRecord> record_;
};

// The font every picture draws its text in. It ships with the program and is
// loaded from the program's resources, so every machine paints the same
// pixels. Needs a QGuiApplication.
const QFont& PictureFont();

// The font of the windows' controls: shipped too, and narrow enough that
// captions fit the small fixed places of the window layouts.
const QFont& WindowFont();

// 0x00BBGGRR <-> QRgb
inline QRgb ToQRgb(Color c) {
    return qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}
inline Color FromQRgb(QRgb rgb) {
    return static_cast<Color>(qRed(rgb) | (qGreen(rgb) << 8) | (qBlue(rgb) << 16));
}

}  // namespace pelorin
