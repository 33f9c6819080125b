#include "render/GraphPass.h"

#include "core/DataFile.h"
#include "core/NumberText.h"
#include "core/PelorinError.h"
#include "core/TextReader.h"
#include "picture/PlotGeometry.h"

#include <algorithm>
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
    int skip = 0;                // missing cells above the file's first value (comparison view)
    std::int64_t lastValue = 0;  // values after this one on a row lie below the depth window
    std::int64_t valuesPerRow = 0;
    double firstY = YOffsetT;    // Y1 of the first column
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
    if (window.years() == 0) throw PelorinError("Time window of 0 years: no graph can be drawn", path);
    if (window.columns() == 0) throw PelorinError("Depth window of 0 columns: no graph can be drawn", path);
}

Target MakeTarget(Canvas& canvas, GraphKind kind, const ProgramState& state, const DataHeader& header) {
    Target t;
    t.canvas = &canvas;
    t.kind = kind;
    t.geometry = GeometryOf(canvas.width(), canvas.height(), state);
    const std::int64_t cols = t.geometry.columns();
    t.pass.HDist = t.geometry.hDist();
    t.pass.VDist = t.geometry.vDist();
    t.pass.ColSize = header.headed ? header.colSize : kPlainColSize;

    const std::int64_t noCols = header.noCols;
    const std::int64_t skipCols = std::int64_t{state.MaxNoCols} - noCols;
    if (header.headed && kind == GraphKind::Comparison) {
        // Columns 1..MaxNoCols: the first SkipCols are missing, the rest come
        // from the file; a wider file shows its first MaxNoCols columns.
        t.skip = static_cast<int>(std::max<std::int64_t>(skipCols, 0));
        t.valuesPerRow = std::max<std::int64_t>(0, std::min<std::int64_t>(noCols, state.MaxNoCols));
    } else {
        t.valuesPerRow = noCols;
    }
    t.lastValue = std::int64_t{state.MaxNoCols} - t.skip;
    if (header.headed && kind == GraphKind::Single && !state.AlignTop)
        t.firstY = YOffsetT + t.geometry.plotHeight() *
                                  (static_cast<double>(std::max<std::int64_t>(skipCols, 0)) / static_cast<double>(cols));
    return t;
}

inline int Round(double v) { return static_cast<int>(RoundHalfEven(v)); }

// Moves the target one cell down; paints it with `colour` unless it is empty.
template <typename ColourOf>
inline void Cell(Target& t, ColourOf&& colour) {
    const double y2 = t.y + t.pass.VDist;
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

// Reads every row of the matrix and paints the cells of the window onto all
// targets. Rows whose rounded left and right edges coincide on every target
// paint nothing, so their values are only read.
void PaintRows(TextReader& reader, const DataHeader& header, const ProgramState& state,
               const CellColorRule& colour, std::span<Target> targets) {
    const std::int64_t valuesPerRow = targets.front().valuesPerRow;
    const std::int64_t rowLo = std::int64_t{state.TotalRows} + 1 - state.MaxNoRows;
    const std::int64_t rowHi = std::int64_t{state.TotalRows} + 1 - state.MinNoRows;

    auto row = [&](std::int64_t r) {
        bool paints = false;
        if (r >= rowLo && r <= rowHi) {
            for (Target& t : targets) {
                // Row r stands for year TotalRows + 1 - r.
                const double x1 = t.geometry.xOfYear(std::int64_t{state.TotalRows} + 1 - r);
                t.ix1 = Round(x1);
                t.ix2 = Round(x1 + t.pass.HDist);
                paints = paints || t.ix1 != t.ix2;
            }
        }
        if (!paints) {
            for (std::int64_t k = 0; k < valuesPerRow; ++k) reader.readReal();
            reader.skipLine();
            return;
        }
        for (Target& t : targets) {
            t.y = t.firstY;
            t.iy = Round(t.y);
            if (t.ix1 == t.ix2) continue;
            for (int k = 0; k < t.skip; ++k) Cell(t, [] { return clMissing; });
        }
        for (std::int64_t k = 1; k <= valuesPerRow; ++k) {
            const double v = reader.readReal();
            bool known = false;
            Color c = 0;
            auto colourOfV = [&] {
                if (!known) {
                    c = colour(v);
                    known = true;
                }
                return c;
            };
            for (Target& t : targets) {
                if (t.ix1 == t.ix2 || k > t.lastValue) continue;
                Cell(t, colourOfV);
            }
        }
        reader.skipLine();
    };

    if (header.headed) {
        try {
            for (Target& t : targets) {
                if (t.kind != GraphKind::Single) continue;
                // Every place without data shows as missing.
                Canvas& c = *t.canvas;
                c.setPenColor(clMissing);
                c.setBrushColor(clMissing);
                c.rectangle(XOffsetL, YOffsetT, c.width() - XOffsetR, c.height() - YOffsetB);
            }
            // Rows after the window would paint nothing, and an error there
            // would pass silently, so reading stops at the window's end.
            const std::int64_t lastRow = std::min<std::int64_t>(header.noRows, rowHi);
            for (std::int64_t r = 1; r <= lastRow; ++r) row(r);
        } catch (const PelorinError&) {
            // A damaged matrix keeps the cells painted so far.
        }
    } else {
        std::int64_t r = 1;
        do {
            row(r++);
        } while (!reader.atEof());
    }
}

}  // namespace

GraphPass ShowGraph(Canvas& canvas, const ProgramState& state, const std::string& path,
                    const CellColorRule& colour, GraphKind kind) {
    CheckWindow(state, path);
    TextReader reader(path);
    const DataHeader header = ReadDataHeader(reader);
    Target t = MakeTarget(canvas, kind, state, header);
    PaintRows(reader, header, state, colour, std::span<Target>(&t, 1));
    return t.pass;
}

GraphPassPair ShowGraphSingleAndComparison(Canvas& single, Canvas& comparison, const ProgramState& state,
                                           const std::string& path, const CellColorRule& colour) {
    CheckWindow(state, path);
    TextReader reader(path);
    const DataHeader header = ReadDataHeader(reader);
    Target targets[2] = {MakeTarget(single, GraphKind::Single, state, header),
                         MakeTarget(comparison, GraphKind::Comparison, state, header)};
    if (targets[0].valuesPerRow == targets[1].valuesPerRow) {
        const Canvas before = comparison;  // shares the pixels until the first cell is painted
        try {
            PaintRows(reader, header, state, colour, targets);
        } catch (...) {
            comparison = before;
            throw;
        }
    } else {
        PaintRows(reader, header, state, colour, std::span<Target>(&targets[0], 1));
        reader.rewind();
        const DataHeader again = ReadDataHeader(reader);
        targets[1] = MakeTarget(comparison, GraphKind::Comparison, state, again);
        PaintRows(reader, again, state, colour, std::span<Target>(&targets[1], 1));
    }
    return {targets[0].pass, targets[1].pass};
}

}  // namespace pelorin
