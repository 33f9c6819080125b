#pragma once

#include "picture/Canvas.h"
#include "picture/FigureFile.h"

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

using FigureFormat = DocumentFormat;

// The file name ending of a figure format, with its dot.
const char* FigureExtension(FigureFormat format);

// Paints the pictures onto `painter`, whose coordinates are picture pixels:
// text as text in the picture font, lines and boxes as shapes, the cells as
// one image scaled without smoothing.
void PaintFigure(QPainter& painter, const std::vector<FigurePicture>& pictures);

// The figure as a raster `scale` times the page size.
QImage RenderFigure(const std::vector<FigurePicture>& pictures, QSize page, int scale);

// Writes the figure of page size `page` (picture pixels) to `path` through
// the one document writer (WriteDocument), with `metadata`: complete or not
// at all. Raster formats are `scale` times the page size. Throws
// PelorinError naming the file and saying why when it cannot be written.
// `flushToDisk` as OutputFile::commit's.
void WriteFigure(const std::vector<FigurePicture>& pictures, QSize page, const std::string& path,
                 FigureFormat format, int scale = 1, bool flushToDisk = true, const FileMetadata& metadata = {});

}  // namespace pelorin
