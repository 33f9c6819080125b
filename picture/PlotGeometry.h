#pragma once

#include "core/Constants.h"
#include "core/NumberText.h"
#include "picture/PixelCoord.h"

#include <cstdint>

namespace pelorin {

// The one mapping between the data and the pixels of a graph picture, both
// ways: the plot lies XOffsetL..W-XOffsetR by YOffsetT..H-YOffsetB; year y of
// the time window minYear..maxYear lies at x = XOffsetL + (maxYear - y) * HDist,
// depth column c (from 1) of the window minCol+1..maxCol starts at
// y = YOffsetT + (c - 1 - minCol) * VDist. Every painter and the read-out
// use it, so a pixel and its caption cannot disagree.
struct PlotGeometry {
    int width = 0, height = 0;            // the picture
    std::int64_t minYear = 0, maxYear = 0;  // MinNoRows, MaxNoRows
    std::int64_t minCol = 0, maxCol = 0;    // MinNoCols, MaxNoCols

    // The margins around the plot, the same on every graph picture.
    static constexpr int kLeft = XOffsetL, kRight = XOffsetR, kTop = YOffsetT, kBottom = YOffsetB;
    static int PlotRight(int pictureWidth) { return pictureWidth - kRight; }
    static int PlotBottom(int pictureHeight) { return pictureHeight - kBottom; }

    // The plot rectangle: left..right by top..bottom.
    int left() const { return kLeft; }
    int top() const { return kTop; }
    int right() const { return PlotRight(width); }
    int bottom() const { return PlotBottom(height); }

    std::int64_t plotWidth() const { return width - kLeft - kRight; }
    std::int64_t plotHeight() const { return height - kTop - kBottom; }
    std::int64_t years() const { return maxYear - minYear; }
    std::int64_t columns() const { return maxCol - minCol; }
    bool hasWindow() const { return years() != 0 && columns() != 0; }

    // Pixels per year and per depth column.
    double hDist() const { return static_cast<double>(plotWidth()) / static_cast<double>(years()); }
    double vDist() const { return static_cast<double>(plotHeight()) / static_cast<double>(columns()); }

    // Left edge of the cell of `year`, exact: the product is formed in 64
    // bits before the one real division.
    double xOfYear(std::int64_t year) const {
        return kLeft + static_cast<double>(plotWidth() * (maxYear - year)) / static_cast<double>(years());
    }
    // The real year at picture position x, unrounded: the inverse of xOfYear.
    double yearAt(double x) const {
        return static_cast<double>(maxYear) -
               (x - kLeft) * static_cast<double>(years()) / static_cast<double>(plotWidth());
    }
    // The frame's far corner: the end of the time window and of the depth window.
    int frameRight() const { return XPixelOfYears(years(), hDist()); }
    int frameBottom() const { return YPixelOfColumns(static_cast<double>(columns()), vDist()); }
    // Position of a real year with the given pixels per year (the climate
    // strip's periods, the time axis's ticks).
    static double XOfYear(double year, std::int64_t maxYear, double hDist) {
        return (static_cast<double>(maxYear) - year) * hDist + kLeft;
    }
    // The year under picture column x, rounded half to even.
    double yearOfX(int x) const {
        return RoundHalfEven(static_cast<double>(maxYear) -
                             static_cast<double>(years() * (x - kLeft)) / static_cast<double>(plotWidth()));
    }

    // The depth in mm under picture row y for columns of `colSize` mm,
    // rounded half to even.
    double depthOfY(int y, double colSize) const {
        return RoundHalfEven((y - kTop) * depthOfWindow(colSize) / static_cast<double>(plotHeight()));
    }
    double depthOfWindow(double colSize) const { return static_cast<double>(columns()) * colSize; }

    // Pixel of the line `yearsBack` years right of the plot's left edge and
    // `columnsDown` columns below its top: ticks and the frame's far corner.
    static int XPixelOfYears(std::int64_t yearsBack, double hDist) {
        return PixelCoord(static_cast<double>(yearsBack) * hDist) + kLeft;
    }
    static int YPixelOfColumns(double columnsDown, double vDist) { return PixelCoord(columnsDown * vDist) + kTop; }

    static PlotGeometry Of(int width, int height, std::int64_t minYear, std::int64_t maxYear, std::int64_t minCol,
                           std::int64_t maxCol) {
        return PlotGeometry{width, height, minYear, maxYear, minCol, maxCol};
    }
};

}  // namespace pelorin
