#include "figure/FigureCells.h"

#include "core/CellReader.h"
#include "core/PelorinError.h"
#include "picture/Canvas.h"
#include "picture/PlotGeometry.h"
#include "picture/NewImage.h"

#include <algorithm>
#include <cstdint>

namespace pelorin {

namespace {

// 64 million cells: a quarter of a gigabyte of image, far beyond any data
// set the viewer is made for, but a bound on what a wrong window can ask.
constexpr std::int64_t kMaxFigureCells = std::int64_t{1} << 26;

// Rows first..last for a range-for, without std::views::iota, which the
// sanitizer build's compiler cannot take from this standard library.
struct RowsFromTo {
    struct Row {
        std::int64_t r;
        std::int64_t operator*() const { return r; }
        Row& operator++() {
            ++r;
            return *this;
        }
        bool operator!=(const Row& o) const { return r != o.r; }
    };
    std::int64_t first, last;
    Row begin() const { return {first}; }
    Row end() const { return {last + 1}; }
};

}  // namespace

QRect PlotRect(int width, int height) {
    const PlotGeometry g = PlotGeometry::Of(width, height, 0, 1, 0, 1);
    return QRect(g.left(), g.top(), static_cast<int>(g.plotWidth()), static_cast<int>(g.plotHeight()));
}

QImage ReadCellImage(const ProgramState& state, const std::string& path, const CellColorRule& colour,
                     GraphKind kind) {
    const PlotGeometry window =
        PlotGeometry::Of(0, 0, state.MinNoRows, state.MaxNoRows, state.MinNoCols, state.MaxNoCols);
    const std::int64_t years = window.years(), cols = window.columns();
    if (years <= 0 || cols <= 0) throw PelorinError("The time or depth window is empty: no figure can be drawn", path, 0, PelorinError::Kind::Refused);
    if (years * cols > kMaxFigureCells)
        throw PelorinError("The time and depth window hold too many cells for a figure", path, 0, PelorinError::Kind::Refused);

    CellReader cells(state, path);
    const DataHeader& header = cells.header();
    const CellPlacement placement = PlaceCells(state, header, kind);
    const std::int64_t lastValue = placement.lastPaintedColumn();

    QImage image = NewImage(static_cast<int>(years), static_cast<int>(cols), QImage::Format_RGB32);
    image.fill(ToQRgb(placement.fillMissing ? clMissing : clWhite));

    // Row r's year is drawn in image column MaxNoRows - year; the window's
    // youngest year lies on the plot's right edge, outside it. As on screen,
    // a plain file is read to its end, so a damaged value after the window
    // fails the figure as it fails the graphs.
    const std::int64_t firstShown = std::max<std::int64_t>(placement.rowOfYear(state.MaxNoRows), 1);
    std::int64_t lastShown = placement.rowOfYear(state.MinNoRows) - 1;
    if (header.headed) lastShown = std::min<std::int64_t>(lastShown, header.noRows);
    if (firstShown <= lastShown)
        cells.visitRows(RowsFromTo{firstShown, lastShown}, placement.readCols,
                        [&](std::int64_t r, std::span<const double> values) {
                            const int x = static_cast<int>(std::int64_t{state.MaxNoRows} - placement.yearOfRow(r));
                            for (std::int64_t k = 0; k < placement.missingAbove && k < cols; ++k)
                                image.setPixel(x, static_cast<int>(k), ToQRgb(clMissing));
                            std::int64_t k = 0;
                            for (const double v : values) {
                                ++k;
                                const std::int64_t y = placement.colShift + k - 1;
                                if (k <= lastValue && y < cols)
                                    image.setPixel(x, static_cast<int>(y), ToQRgb(colour(v)));
                            }
                        });
    cells.readToEnd(placement.readCols);
    return image;
}

}  // namespace pelorin
