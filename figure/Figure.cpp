#include "figure/Figure.h"

#include "core/PelorinError.h"
#include "picture/CanvasRecord.h"
#include "picture/DocumentPainter.h"
#include "picture/NewImage.h"

#include <QFontMetrics>
#include <QPainter>

#include <QPaintEngine>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace pelorin {

namespace {

QColor ToQColor(Color c) { return QColor::fromRgb(ToQRgb(c)); }

// The picture font, smoothed: a figure is looked at scaled, where the
// screen's pure black pixels would show as steps.
QFont FigureFont() {
    QFont font = PictureFont();
    font.setStyleStrategy(QFont::StyleStrategy(QFont::PreferAntialias | QFont::NoFontMerging));
    return font;
}

// The pixels a line from (x1, y1) up to, not including, (x2, y2) covers,
// for the straight lines every picture is made of.
QRect StraightLine(const DrawOp& op) {
    if (op.y1 == op.y2)
        return op.x1 < op.x2 ? QRect(op.x1, op.y1, op.x2 - op.x1, 1) : QRect(op.x2 + 1, op.y1, op.x1 - op.x2, 1);
    return op.y1 < op.y2 ? QRect(op.x1, op.y1, 1, op.y2 - op.y1) : QRect(op.x1, op.y2 + 1, 1, op.y1 - op.y2);
}

void PaintOp(QPainter& p, const DrawOp& op, const QFontMetrics& metrics) {
    switch (op.kind) {
    case DrawOp::Fill:
    case DrawOp::Point:
        p.fillRect(QRect(QPoint(op.x1, op.y1), QPoint(op.x2 - 1, op.y2 - 1)), ToQColor(op.pen));
        break;
    case DrawOp::Box: {
        const QRect r(QPoint(op.x1, op.y1), QPoint(op.x2 - 1, op.y2 - 1));
        p.fillRect(r, ToQColor(op.pen));
        if (r.width() > 2 && r.height() > 2) p.fillRect(r.adjusted(1, 1, -1, -1), ToQColor(op.brush));
        break;
    }
    case DrawOp::Line:
        if (op.x1 == op.x2 || op.y1 == op.y2) {
            p.fillRect(StraightLine(op), ToQColor(op.pen));
        } else {
            QPen pen(ToQColor(op.pen), 1.0);
            pen.setCapStyle(Qt::FlatCap);
            p.setPen(pen);
            p.drawLine(QPointF(op.x1 + 0.5, op.y1 + 0.5), QPointF(op.x2 + 0.5, op.y2 + 0.5));
        }
        break;
    case DrawOp::Text: {
        const QString text = QString::fromStdString(op.text);
        p.fillRect(QRect(op.x1, op.y1, metrics.horizontalAdvance(text), metrics.height()), ToQColor(op.brush));
        p.setPen(Qt::black);
        p.drawText(QPointF(op.x1, op.y1 + metrics.ascent()), text);
        break;
    }
    }
}

// The raster engine steps through a scaled image in 16.16 fixed point held
// in 32 bits: from 65,536 source pixels on in either direction the step
// wraps around and paints other cells (the oldest rows where the youngest
// belong). Such an image is first sampled down, at each target pixel's
// centre, to the pixels it covers on the raster.
constexpr int kRasterImageLimit = 65535;

QImage RasterCells(const QPainter& p, const QImage& cells, const QRect& target) {
    if (cells.width() <= kRasterImageLimit && cells.height() <= kRasterImageLimit) return cells;
    if (p.paintEngine() == nullptr || p.paintEngine()->type() != QPaintEngine::Raster) return cells;
    const QSize covered = p.deviceTransform().mapRect(QRectF(target)).toAlignedRect().size();
    const std::int64_t sw = cells.width(), sh = cells.height();
    const std::int64_t dw = sw > kRasterImageLimit ? std::clamp<std::int64_t>(covered.width(), 1, sw) : sw;
    const std::int64_t dh = sh > kRasterImageLimit ? std::clamp<std::int64_t>(covered.height(), 1, sh) : sh;
    const QImage source = cells.convertToFormat(QImage::Format_RGB32);
    QImage sampled = NewImage(static_cast<int>(dw), static_cast<int>(dh), QImage::Format_RGB32);
    std::vector<int> column(static_cast<std::size_t>(dw));
    for (std::int64_t x = 0; x < dw; ++x)
        column[static_cast<std::size_t>(x)] = static_cast<int>((2 * x + 1) * sw / (2 * dw));
    for (std::int64_t y = 0; y < dh; ++y) {
        const int sourceRow = static_cast<int>((2 * y + 1) * sh / (2 * dh));
        const auto* from = reinterpret_cast<const QRgb*>(source.constScanLine(sourceRow));
        auto* to = reinterpret_cast<QRgb*>(sampled.scanLine(static_cast<int>(y)));
        for (std::int64_t x = 0; x < dw; ++x) to[x] = from[column[static_cast<std::size_t>(x)]];
    }
    return sampled;
}

void PaintPicture(QPainter& p, const FigurePicture& picture, const QFontMetrics& metrics) {
    const Canvas& canvas = *picture.canvas;
    p.save();
    p.translate(picture.at);
    p.setClipRect(QRect(0, 0, canvas.width(), canvas.height()));
    const CanvasRecord* record = canvas.record();
    if (!record) {
        p.drawImage(QPoint(0, 0), canvas.image());
        p.restore();
        return;
    }
    p.fillRect(QRect(0, 0, canvas.width(), canvas.height()), Qt::white);
    const std::vector<DrawOp> ops = record->ops();
    // The cells go where the graph pass painted them: over the fill that
    // cleared the picture, under everything drawn after.
    std::size_t next = 0;
    if (!ops.empty() && ops[0].kind == DrawOp::Fill && ops[0].x1 <= 0 && ops[0].y1 <= 0 &&
        ops[0].x2 >= canvas.width() && ops[0].y2 >= canvas.height())
        PaintOp(p, ops[next++], metrics);
    if (!picture.cells.isNull()) {
        // Each data cell stays a sharp rectangle, however far it is zoomed.
        p.setRenderHint(QPainter::SmoothPixmapTransform, false);
        p.drawImage(QRectF(picture.cellTarget), RasterCells(p, picture.cells, picture.cellTarget));
    }
    for (; next < ops.size(); ++next) PaintOp(p, ops[next], metrics);
    p.restore();
}

}  // namespace

const char* FigureExtension(FigureFormat format) { return DocumentExtension(format); }

void PaintFigure(QPainter& painter, const std::vector<FigurePicture>& pictures) {
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    // Cell colours are data: never a lossy (JPEG) image in a PDF.
    painter.setRenderHint(QPainter::LosslessImageRendering, true);
    const QFont font = FigureFont();
    painter.setFont(font);
    // Text boxes have the screen's widths, so labels stand where they stand
    // on screen.
    const QFontMetrics metrics(PictureFont());
    for (const FigurePicture& picture : pictures)
        if (picture.canvas) PaintPicture(painter, picture, metrics);
}

QImage RenderFigure(const std::vector<FigurePicture>& pictures, QSize page, int scale) {
    QImage image = NewImage(page * scale, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.scale(scale, scale);
    PaintFigure(painter, pictures);
    painter.end();
    return image;
}

void WriteFigure(const std::vector<FigurePicture>& pictures, QSize page, const std::string& path,
                 FigureFormat format, int scale, bool flushToDisk, const FileMetadata& metadata) {
    FileMetadata described = metadata;
    if (described.title.empty()) described.title = "Pelorin figure";
    const PaintDocument paint = [&pictures](QPaintDevice& device, int s) {
        DocumentPainter painter(&device);
        if (!painter->isActive()) return false;
        if (s != 1) painter->scale(s, s);
        PaintFigure(*painter, pictures);
        painter->end();
        return true;
    };
    WriteDocument(paint, page, path, format, scale, described, flushToDisk, "The figure could not be saved");
}

}  // namespace pelorin
