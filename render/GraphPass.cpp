#include "render/GraphPass.h"

#include "core/DataFile.h"
#include "core/NumberText.h"
#include "core/PelorinError.h"
#include "core/CellReader.h"
#include "core/ColumnEdges.h"
#include "picture/PlotGeometry.h"

#include <algorithm>
#include <optional>
#include <cmath>
#include <memory>
#include <vector>
#include <cstdint>
#include <span>

namespace pelorin {

namespace {

// One picture fed by a pass.
struct Target {
    Canvas* canvas = nullptr;
    GraphKind kind = GraphKind::Single;
    GraphPass pass;
    PlotGeometry geometry;
    double hDist = 0.0, vDist = 0.0;  // the geometry's, kept for the cell loop
    int skip = 0;                // missing cells above the file's first value (comparison view)
    std::int64_t lastValue = 0;  // values after this one on a row lie below the depth window
    std::int64_t valuesPerRow = 0;
    double firstY = PlotGeometry::kTop;  // Y1 of the first column
    // The current row's corners.
    int ix1 = 0, ix2 = 0;
    double y = 0.0;
    int iy = 0;
};

PlotGeometry GeometryOf(int width, int height, const ProgramState& state) {
    return PlotGeometry::Of(width, height, state.MinNoRows, state.MaxNoRows, state.MinNoCols, state.MaxNoCols);
}

// The time and depth window must have a width, or every cell corner would
// be a division by zero.
void CheckWindow(const ProgramState& state, const std::string& path) {
    const PlotGeometry window = GeometryOf(0, 0, state);
    if (window.years() == 0) throw PelorinError("Time window of 0 years: no graph can be drawn", path, 0, PelorinError::Kind::Refused);
    if (window.columns() == 0) throw PelorinError("Depth window of 0 columns: no graph can be drawn", path, 0, PelorinError::Kind::Refused);
}

Target MakeTarget(Canvas& canvas, GraphKind kind, const ProgramState& state, const DataHeader& header) {
    Target t;
    t.canvas = &canvas;
    t.kind = kind;
    t.geometry = GeometryOf(canvas.width(), canvas.height(), state);
    const std::int64_t cols = t.geometry.columns();
    t.pass.geometry = t.geometry;
    t.hDist = t.geometry.hDist();
    t.vDist = t.geometry.vDist();
    t.pass.ColSize = header.headed ? header.colSize : kPlainColSize;

    const CellPlacement placement = PlaceCells(state, header, kind);
    t.skip = static_cast<int>(placement.missingAbove);
    t.valuesPerRow = placement.readCols;
    t.lastValue = placement.lastPaintedColumn();
    // The single view starts a lower file's cells part of the way down the
    // plot, not after whole missing cells, so its edges round as they always have.
    if (placement.fillMissing && placement.colShift > 0)
        t.firstY = t.geometry.top() + t.geometry.plotHeight() *
                                  (static_cast<double>(placement.colShift) / static_cast<double>(cols));
    return t;
}

inline int Round(double v) { return static_cast<int>(RoundHalfEven(v)); }

// Moves the target one cell down; paints it with `colour` unless it is empty.
template <typename ColourOf>
inline void Cell(Target& t, ColourOf&& colour) {
    const double y2 = NextColumnEdge(t.y, t.vDist);
    const int iy2 = Round(y2);
    if (iy2 != t.iy) {
        const Color c = colour();
        t.canvas->setPenColor(c);
        t.canvas->setBrushColor(c);
        t.canvas->rectangle(t.ix1, t.iy, t.ix2, iy2);
    }
    t.y = y2;
    t.iy = iy2;
}

// `n` cells of one colour down from the target's place: abutting rectangles
// of one colour cover what one rectangle from the first to the last edge
// covers, so a run of any length costs the same.
void CellRun(Target& t, Color colour, std::int64_t n) {
    if (n <= 16) {
        for (std::int64_t k = 0; k < n; ++k) Cell(t, [colour] { return colour; });
        return;
    }
    const double y2 = ColumnEdgeAfter(t.y, t.vDist, n);
    const int iy2 = Round(y2);
    if (iy2 != t.iy) {
        t.canvas->setPenColor(colour);
        t.canvas->setBrushColor(colour);
        t.canvas->rectangle(t.ix1, t.iy, t.ix2, iy2);
    }
    t.y = y2;
    t.iy = iy2;
}

class RowPainter {
public:
    RowPainter(const ProgramState& state, const CellColorRule& colour, std::span<Target> targets)
        : state_(state), colour_(colour), targets_(targets),
          valuesPerRow_(targets.front().valuesPerRow),
          rowLo_(RowOfYear(state.TotalRows, state.MaxNoRows)),
          rowHi_(RowOfYear(state.TotalRows, state.MinNoRows)) {}

    std::int64_t valuesPerRow() const { return valuesPerRow_; }
    std::int64_t rowHi() const { return rowHi_; }

    // Sets the targets' left and right edges for row r; true when the row
    // paints on at least one of them.
    bool place(std::int64_t r) {
        if (r < rowLo_ || r > rowHi_) return false;
        bool paints = false;
        for (Target& t : targets_) {
            const double x1 = t.geometry.xOfYear(YearOfRow(state_.TotalRows, r));
            t.ix1 = Round(x1);
            t.ix2 = Round(x1 + t.hDist);
            paints = paints || t.ix1 != t.ix2;
        }
        return paints;
    }

    // Paints the values of a row at the places set by place(); fewer values
    // than a row holds where a damaged value ended the matrix inside it.
    void paintRow(std::span<const double> values) {
        for (Target& t : targets_) {
            t.y = t.firstY;
            t.iy = Round(t.y);
            if (t.ix1 == t.ix2) continue;
            CellRun(t, clMissing, t.skip);
        }
        std::int64_t k = 0;
        for (const double v : values) {
            ++k;
            bool known = false;
            Color c = 0;
            auto colourOfV = [&] {
                if (!known) {
                    c = colour_(v);
                    known = true;
                }
                return c;
            };
            for (Target& t : targets_) {
                if (t.ix1 == t.ix2 || k > t.lastValue) continue;
                Cell(t, colourOfV);
            }
        }
    }

    // The rows of from..to that paint on some target, in order. A window of
    // more rows than the pictures have pixel columns is not walked row by
    // row: only rows whose cell holds a rounding point (a half pixel) can
    // paint, and those are found from the pixel side.
    std::vector<std::int64_t> paintingRows(std::int64_t from, std::int64_t to) {
        from = std::max(from, rowLo_);
        to = std::min(to, rowHi_);
        std::vector<std::int64_t> rows;
        if (from > to) return rows;
        std::int64_t pixels = 64;
        for (const Target& t : targets_) pixels += 4 * std::abs(t.geometry.plotWidth());
        if (to - from < pixels) {
            for (std::int64_t r = from; r <= to; ++r)
                if (place(r)) rows.push_back(r);
            return rows;
        }
        for (const Target& t : targets_) {
            const PlotGeometry& g = t.geometry;
            const std::int64_t width = g.plotWidth();
            if (width == 0) continue;
            // The row of a year y is RowOfYear(TotalRows, 0) - y, here for
            // the fractional year under a pixel.
            const double rowOfYear0 = static_cast<double>(RowOfYear(state_.TotalRows, 0));
            const double xa = g.xOfYear(YearOfRow(state_.TotalRows, from));
            const double xb = g.xOfYear(YearOfRow(state_.TotalRows, to));
            const double lo = std::floor(std::min(xa, xb) - std::abs(t.hDist)) - 2;
            const double hi = std::max(xa, xb) + std::abs(t.hDist) + 2;
            for (double h = lo + 0.5; h <= hi; h += 1.0) {
                const double estimate = rowOfYear0 - g.yearAt(h);
                const double clamped = std::clamp(std::floor(estimate), static_cast<double>(from) - 4,
                                                  static_cast<double>(to) + 4);
                const std::int64_t centre = static_cast<std::int64_t>(clamped);
                for (std::int64_t r = std::max(from, centre - 3); r <= std::min(to, centre + 3); ++r)
                    if (place(r)) rows.push_back(r);
            }
        }
        std::sort(rows.begin(), rows.end());
        rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
        return rows;
    }

private:
    const ProgramState& state_;
    const CellColorRule& colour_;
    std::span<Target> targets_;
    std::int64_t valuesPerRow_;
    std::int64_t rowLo_, rowHi_;
};

// Reads the rows of the matrix that paint on some target and paints the
// cells of the window onto all of them. Rows whose rounded left and right
// edges coincide on every target paint nothing, so their values are only
// read, or, through the scan's row index, not read at all. Rows after the
// window paint nothing: a headed matrix is read no further, while a plain
// file is read to its end so its errors there are reported.
void PaintRows(CellReader& cells, const ProgramState& state, const CellColorRule& colour,
               std::span<Target> targets) {
    RowPainter painter(state, colour, targets);
    const DataHeader& header = cells.header();
    std::int64_t lastRow = painter.rowHi();
    if (header.headed) {
        for (Target& t : targets) {
            if (t.kind != GraphKind::Single) continue;
            // Every place without data shows as missing.
            Canvas& c = *t.canvas;
            c.setPenColor(clMissing);
            c.setBrushColor(clMissing);
            c.rectangle(t.geometry.left(), t.geometry.top(), t.geometry.right(), t.geometry.bottom());
        }
        lastRow = std::min<std::int64_t>(header.noRows, lastRow);
    }
    cells.visitRows(painter.paintingRows(1, lastRow), painter.valuesPerRow(),
                    [&](std::int64_t r, std::span<const double> values) {
                        painter.place(r);
                        painter.paintRow(values);
                    });
    cells.readToEnd(painter.valuesPerRow());
}

}  // namespace

GraphPass ShowGraph(Canvas& canvas, const ProgramState& state, const std::string& path,
                    const CellColorRule& colour, GraphKind kind) {
    CheckWindow(state, path);
    CellReader cells(state, path);
    Target t = MakeTarget(canvas, kind, state, cells.header());
    PaintRows(cells, state, colour, std::span<Target>(&t, 1));
    return t.pass;
}

GraphPassPair ShowGraphSingleAndComparison(Canvas& single, Canvas& comparison, const ProgramState& state,
                                           const std::string& path, const CellColorRule& colour) {
    CheckWindow(state, path);
    CellReader cells(state, path);
    const DataHeader& header = cells.header();
    Target targets[2] = {MakeTarget(single, GraphKind::Single, state, header),
                         MakeTarget(comparison, GraphKind::Comparison, state, header)};
    if (targets[0].valuesPerRow == targets[1].valuesPerRow) {
        // A read error ends the pass with the comparison picture as it was, as
        // if it were painted after the single one. A headed matrix ends
        // quietly, so only a plain file needs the copy (a megabyte for the
        // full view).
        std::optional<Canvas> before;
        if (!header.headed) before = comparison;
        try {
            PaintRows(cells, state, colour, targets);
        } catch (...) {
            if (before) comparison = *before;
            throw;
        }
    } else {
        PaintRows(cells, state, colour, std::span<Target>(&targets[0], 1));
        PaintRows(cells, state, colour, std::span<Target>(&targets[1], 1));
    }
    return {targets[0].pass, targets[1].pass};
}

}  // namespace pelorin
