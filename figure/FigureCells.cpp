#include "figure/FigureCells.h"

#include "core/DataFile.h"
#include "core/PelorinError.h"
#include "core/TextReader.h"
#include "picture/Canvas.h"
#include "picture/PlotGeometry.h"

#include <algorithm>
#include <cstdint>

namespace pelorin {

namespace {

// 64 million cells: a quarter of a gigabyte of image, far beyond any data
// set the viewer is made for, but a bound on what a wrong window can ask.
constexpr std::int64_t kMaxFigureCells = std::int64_t{1} << 26;

}  // namespace

QRect PlotRect(int width, int height) {
    const PlotGeometry g = PlotGeometry::Of(width, height, 0, 1, 0, 1);
    return QRect(XOffsetL, YOffsetT, static_cast<int>(g.plotWidth()), static_cast<int>(g.plotHeight()));
}

QImage ReadCellImage(const ProgramState& state, const std::string& path, const CellColorRule& colour,
                     GraphKind kind) {
    const PlotGeometry window =
        PlotGeometry::Of(0, 0, state.MinNoRows, state.MaxNoRows, state.MinNoCols, state.MaxNoCols);
    const std::int64_t years = window.years(), cols = window.columns();
    if (years <= 0 || cols <= 0) throw PelorinError("The time or depth window is empty: no figure can be drawn", path);
    if (years * cols > kMaxFigureCells)
        throw PelorinError("The time and depth window hold too many cells for a figure", path);

    TextReader reader(path);
    const DataHeader header = ReadDataHeader(reader);

    // The same placement as the graph pass: a narrower headed file lies at
    // the bottom (comparison view, or single view unless aligned at the top)
    // below a missing band, and values beyond the depth window are read but
    // not shown.
    const std::int64_t skipCols = std::max<std::int64_t>(std::int64_t{state.MaxNoCols} - header.noCols, 0);
    std::int64_t valuesPerRow = header.noCols;
    std::int64_t skip = 0;
    std::int64_t firstRow = 0;
    if (header.headed && kind == GraphKind::Comparison) {
        skip = skipCols;
        valuesPerRow = std::max<std::int64_t>(0, std::min<std::int64_t>(header.noCols, state.MaxNoCols));
        firstRow = skip;
    } else if (header.headed && !state.AlignTop) {
        firstRow = skipCols;
    }
    const std::int64_t lastValue = std::int64_t{state.MaxNoCols} - skip;

    QImage image(static_cast<int>(years), static_cast<int>(cols), QImage::Format_RGB32);
    image.fill(ToQRgb(header.headed && kind == GraphKind::Single ? clMissing : clWhite));

    const std::int64_t total = state.TotalRows;
    const std::int64_t rowHi = total + 1 - state.MinNoRows;
    auto readRow = [&](std::int64_t r) {
        // Row r stands for year TotalRows + 1 - r, drawn in image column
        // MaxNoRows - year; the window's youngest year lies on the plot's
        // right edge, outside it.
        const std::int64_t x = std::int64_t{state.MaxNoRows} - (total + 1 - r);
        const bool shown = x >= 0 && x < years;
        if (shown)
            for (std::int64_t k = 0; k < skip && k < cols; ++k)
                image.setPixel(static_cast<int>(x), static_cast<int>(k), ToQRgb(clMissing));
        for (std::int64_t k = 1; k <= valuesPerRow; ++k) {
            const double v = reader.readReal();
            const std::int64_t y = firstRow + k - 1;
            if (shown && k <= lastValue && y < cols)
                image.setPixel(static_cast<int>(x), static_cast<int>(y), ToQRgb(colour(v)));
        }
        reader.skipLine();
    };

    if (header.headed) {
        try {
            const std::int64_t lastRow = std::min<std::int64_t>(header.noRows, rowHi);
            for (std::int64_t r = 1; r <= lastRow; ++r) readRow(r);
        } catch (const PelorinError& e) {
            // A damaged matrix keeps the cells read so far, as on screen; a
            // file that cannot be read is no damaged matrix.
            if (e.kind() != PelorinError::Kind::BadData) throw;
        }
    } else {
        for (std::int64_t r = 1; r <= rowHi && !reader.atEof(); ++r) readRow(r);
    }
    return image;
}

}  // namespace pelorin
