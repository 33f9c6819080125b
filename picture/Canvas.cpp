#include "picture/Canvas.h"

#include "picture/CanvasRecord.h"
#include "picture/NewImage.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace pelorin {

namespace {

QString ToQString(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// Loads a font shipped in the program's resources and returns its family.
QString LoadShippedFont(const QString& resource, const QString& fallback) {
    const int id = QFontDatabase::addApplicationFont(resource);
    const QStringList families = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
    if (families.isEmpty()) {
        std::fprintf(stderr, "pelorin: the font %s could not be loaded; text may differ\n", qPrintable(resource));
        return fallback;
    }
    return families.first();
}

QFont LoadPictureFont() {
    QFont font(LoadShippedFont(QStringLiteral(":/pelorin/DejaVuSans.ttf"), QStringLiteral("DejaVu Sans")));
    // A pixel size, not a point size, so the screen's resolution plays no
    // part; no antialiasing, so every text pixel is pure black and colours
    // read back from a picture are only ever the ones painted.
    font.setPixelSize(11);
    font.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::NoFontMerging));
    font.setHintingPreference(QFont::PreferFullHinting);
    font.setKerning(false);
    return font;
}

}  // namespace

const QFont& PictureFont() {
    static const QFont font = LoadPictureFont();
    return font;
}

const QFont& WindowFont() {
    static const QFont font = [] {
        QFont f(LoadShippedFont(QStringLiteral(":/pelorin/DejaVuSansCondensed.ttf"),
                                QStringLiteral("DejaVu Sans")));
        // The file registers as a style of the family, not a family of its own.
        f.setStyleName(QStringLiteral("Condensed"));
        f.setPixelSize(11);
        return f;
    }();
    return font;
}

// As an image of no pixels, a canvas with a side of 0 or less has no size.
Canvas::Canvas(int width, int height)
    : width_(width > 0 && height > 0 ? width : 0), height_(width > 0 && height > 0 ? height : 0) {}

QImage& Canvas::raster() const {
    if (image_.isNull() && width_ > 0 && height_ > 0) {
        image_ = NewImage(width_, height_, QImage::Format_RGB32);
        image_.fill(ToQRgb(clWhite));
    }
    return image_;
}

void Canvas::fillSpan(int x1, int x2, int y, Color c) {
    if (y < 0 || y >= height()) return;
    x1 = std::max(x1, 0);
    x2 = std::min(x2, width());
    if (x1 >= x2) return;
    if (image_.isNull() && c == clWhite) return;
    auto* row = reinterpret_cast<QRgb*>(raster().scanLine(y));
    std::fill(row + x1, row + x2, ToQRgb(c));
}

void Canvas::fillBox(int x1, int x2, int y1, int y2, Color c) {
    x1 = std::max(x1, 0);
    x2 = std::min(x2, width());
    y1 = std::max(y1, 0);
    y2 = std::min(y2, height());
    if (x1 >= x2 || y1 >= y2) return;
    if (image_.isNull() && c == clWhite) return;
    // One detach for the whole box: cells are often a pixel or two wide.
    QImage& image = raster();
    uchar* bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    const QRgb colour = ToQRgb(c);
    for (int y = y1; y < y2; ++y) {
        auto* row = reinterpret_cast<QRgb*>(bits + y * stride);
        std::fill(row + x1, row + x2, colour);
    }
}

void Canvas::startRecording(QRect cellArea) {
    record_ = std::make_shared<CanvasRecord>(width(), height(), cellArea);
}

void Canvas::rectangle(int x1, int y1, int x2, int y2) {
    if (record_) record_->rectangle(x1, y1, x2, y2, pen_, brush_);
    if (x2 < x1) std::swap(x1, x2);
    if (y2 < y1) std::swap(y1, y2);
    if (x1 == x2 || y1 == y2) return;
    if (pen_ == brush_) {
        fillBox(x1, x2, y1, y2, pen_);
        return;
    }
    fillBox(x1, x2, y1, y1 + 1, pen_);
    fillBox(x1, x1 + 1, y1 + 1, y2 - 1, pen_);
    fillBox(x1 + 1, x2 - 1, y1 + 1, y2 - 1, brush_);
    fillBox(x2 - 1, x2, y1 + 1, y2 - 1, pen_);
    if (y2 - 1 > y1) fillBox(x1, x2, y2 - 1, y2, pen_);
}

void Canvas::lineTo(int x, int y) {
    // Bresenham from the current point; the end point itself is not painted.
    if (record_) record_->line(curX_, curY_, x, y, pen_);
    int px = curX_, py = curY_;
    const int dx = std::abs(x - px), sx = px < x ? 1 : -1;
    const int dy = -std::abs(y - py), sy = py < y ? 1 : -1;
    int err = dx + dy;
    while (px != x || py != y) {
        putPixel(px, py, pen_);
        const int e2 = 2 * err;
        if (e2 >= dy) { err += dy; px += sx; }
        if (e2 <= dx) { err += dx; py += sy; }
    }
    curX_ = x;
    curY_ = y;
}

void Canvas::textOut(int x, int y, std::string_view utf8) {
    const QString text = ToQString(utf8);
    const QFontMetrics metrics(PictureFont());
    const int w = metrics.horizontalAdvance(text);
    const int h = metrics.height();
    if (record_) record_->text(x, y, utf8, brush_, w, h);
    for (int row = y; row < y + h; ++row) fillSpan(x, x + w, row, brush_);
    QPainter painter(&raster());
    painter.setRenderHint(QPainter::TextAntialiasing, false);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setFont(PictureFont());
    painter.setPen(QColor(0, 0, 0));
    painter.drawText(x, y + metrics.ascent(), text);
}

int Canvas::textWidth(std::string_view utf8) const {
    return QFontMetrics(PictureFont()).horizontalAdvance(ToQString(utf8));
}

int Canvas::textHeight() const { return QFontMetrics(PictureFont()).height(); }

Color Canvas::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width() || y >= height()) return -1;
    if (image_.isNull()) return clWhite;
    return FromQRgb(reinterpret_cast<const QRgb*>(image_.constScanLine(y))[x]);
}

void Canvas::setPixel(int x, int y, Color c) {
    if (record_) record_->point(x, y, c);
    putPixel(x, y, c);
}

void Canvas::putPixel(int x, int y, Color c) {
    if (x < 0 || y < 0 || x >= width() || y >= height()) return;
    if (image_.isNull() && c == clWhite) return;
    reinterpret_cast<QRgb*>(raster().scanLine(y))[x] = ToQRgb(c);
}

}  // namespace pelorin
