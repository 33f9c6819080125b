/*
 * Plans and draws what surrounds a graph's cells: frame, depth scale, time scale and title. The
 * time axis is first worked out as a plain list of marks, without a canvas; ShowAxes then draws
 * that list in order, so a later label lands on top of an earlier one. Frame and time ticks take
 * their pixels from the same PlotGeometry, which keeps the ticks on the frame's edge.
 */
#include "render/Axes.h"

#include "core/Text.h"
#include "core/NumberText.h"
#include "picture/PlotGeometry.h"

#include <algorithm>
#include <cstdint>

namespace pelorin {

namespace {

// Time labels: no decimals, right-aligned in five characters; the leading
// blanks count in the width used for centring.
std::string TimeLabel(double v) { return FormatFixed(v, 0, 5); }

}  // namespace

TimeAxis PlanTimeAxis(const PlotGeometry& geometry) {
    TimeAxis axis;
    const std::int64_t minR = geometry.minYear, maxR = geometry.maxYear;
    const double HDist = geometry.hDist();
    const std::int64_t span = maxR - minR;
    const std::int64_t n = std::max<std::int64_t>(maxR / 1000, 15);
    // Set before the scale is chosen, so it is reported for both, though only the thousand-year
    // scale thins its numbers by it: maxR 40000 gives n 40 and an interval of 2, while below 30000
    // it stays 1.
    axis.ticInt = static_cast<int>(std::max<std::int64_t>(n / 15, 1));
    auto xOf = [&](std::int64_t r) { return PlotGeometry::XPixelOfYears(maxR - r, HDist); };

    if (span >= 11 && span <= 3000) {
        const std::int64_t deltI = span / 10;
        // Midpoint of the window cut down to a multiple of deltI; a mark on that year carries the
        // unit instead of its number. For 0 to 2000, deltI is 200 and the mark at 1000 reads "y
        // BP".
        const std::int64_t unitAt = ((maxR + minR) / (2 * deltI)) * deltI;
        for (std::int64_t i = 0; i <= n; ++i) {
            // Counts from minR cut down to a ten, so the first step can lie before the window and
            // is then skipped: minR 1234 starts at 1230.
            const std::int64_t r = (minR / 10) * 10 + deltI * i;
            if (r < minR || r > maxR) continue;
            axis.marks.push_back({xOf(r), true, r == unitAt ? "y BP" : TimeLabel(static_cast<double>(r)), 0});
        }
        return axis;
    }

    // Midpoint cut down to a whole thousand: 0 to 25000 gives 12000. That year gets the unit even
    // where ticInt leaves out its number.
    const std::int64_t unitAt = ((maxR + minR) / 2000) * 1000;
    for (std::int64_t i = 0; i <= n; ++i) {
        const std::int64_t r = i * 1000;
        if (r < minR || r > maxR) continue;
        const int x = xOf(r);
        if (i % axis.ticInt == 0) axis.marks.push_back({x, true, TimeLabel(static_cast<double>(r) / 1000.0), 0});
        // After the number of the same tick, so its box covers the number.
        if (r == unitAt) axis.marks.push_back({x, false, "ky BP", 3});
    }
    return axis;
}

// The path and units are joined before shortening, so the limit applies to the whole title.
std::string GraphTitle(const std::string& path, const std::string& units) {
    return Shorten80(path + "   UNITS: " + units);
}

void ShowFrame(Canvas& canvas, int right, int bottom) {
    canvas.setPenColor(clBlack);
    canvas.setBrushColor(clWhite);
    constexpr int left = PlotGeometry::kLeft, top = PlotGeometry::kTop;
    canvas.moveTo(left, top);
    canvas.lineTo(right, top);
    canvas.lineTo(right, bottom);
    canvas.lineTo(left, bottom);
    canvas.lineTo(left, top);
}

void ShowDepthAxis(Canvas& canvas, const std::string& title, double colSize, int maxNoCols, double VDist) {
    const int W = canvas.width();
    canvas.setPenColor(clBlack);
    canvas.setBrushColor(clWhite);
    // The title is written again in every round, over the top of the "0"
    // label where the two meet.
    for (int i = 0; i <= 10; ++i) {
        canvas.textOut(0, 0, title);
        // Depth in columns, not mm: with colSize 50 each step is 10 columns, so maxNoCols 45 ends
        // the labels at 2000.
        const double d = i * 500 / colSize;
        if (d <= maxNoCols) {
            const int y = PlotGeometry::YPixelOfColumns(d, VDist);
            canvas.moveTo(PlotGeometry::kLeft - YTic, y);
            canvas.lineTo(PlotGeometry::kLeft, y);
            canvas.moveTo(PlotGeometry::PlotRight(W), y);
            canvas.lineTo(PlotGeometry::PlotRight(W) + YTic, y);
            canvas.textOut(0, y - 6, std::to_string(i * 500));
        }
    }
}

void ShowAxes(Canvas& canvas, ProgramState& state, const PlotGeometry& geometry, double ColSize,
              const std::string& path, const std::string& units) {
    const int yb = geometry.frameBottom();
    ShowFrame(canvas, geometry.frameRight(), yb);
    ShowDepthAxis(canvas, "DEPTH (mm)", ColSize, state.MaxNoCols, geometry.vDist());

    const TimeAxis axis = PlanTimeAxis(geometry);
    state.TicInt = axis.ticInt;
    for (const TimeMark& m : axis.marks) {
        if (m.ticks) {
            canvas.moveTo(m.x, yb);
            canvas.lineTo(m.x, yb + XTic);
            canvas.moveTo(m.x, geometry.top() - XTic);
            canvas.lineTo(m.x, geometry.top());
        }
        if (!m.label.empty())
            canvas.textOut(m.x - canvas.textWidth(m.label) / 2 + m.labelShift, yb + XTic, m.label);
    }

    const std::string title = GraphTitle(path, units);
    // Centred on the plot, not on the picture, whose side margins are separate constants.
    canvas.textOut(static_cast<int>(geometry.plotWidth()) / 2 + geometry.left() - canvas.textWidth(title) / 2, 0, title);
}

}  // namespace pelorin
