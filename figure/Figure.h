#pragma once

#include "picture/Canvas.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <string>
#include <vector>

class QPainter;

namespace pelorin {

// One picture drawn as a figure: the drawing its canvas recorded, and for a
// graph the data cells (one pixel each) that fill `cellTarget`. A canvas
// that recorded nothing is drawn as its raster.
struct FigurePicture {
    const Canvas* canvas = nullptr;
    QImage cells;
    QRect cellTarget;
    QPoint at;  // top-left corner on the figure page
};

enum class FigureFormat { Pdf, Svg, Png, Bmp };

// The file name ending of a figure format, with its dot.
const char* FigureExtension(FigureFormat format);

// Paints the pictures onto `painter`, whose coordinates are picture pixels:
// text as text in the picture font, lines and boxes as shapes, the cells as
// one image scaled without smoothing.
void PaintFigure(QPainter& painter, const std::vector<FigurePicture>& pictures);

// The figure as a raster `scale` times the page size.
QImage RenderFigure(const std::vector<FigurePicture>& pictures, QSize page, int scale);

// Writes the figure of page size `page` (picture pixels) to `path`:
// complete or not at all, through OutputFile. Raster formats are `scale`
// times the page size. Throws PelorinError naming the file and saying why
// when it cannot be written. `flushToDisk` as OutputFile::commit's.
void WriteFigure(const std::vector<FigurePicture>& pictures, QSize page, const std::string& path,
                 FigureFormat format, int scale = 1, bool flushToDisk = true);

}  // namespace pelorin
