#include "Readout.h"

#include "NumberText.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace pelorin {

namespace {

// Places of the pictures on the main window (left edges; all share the top
// 181 except Image2). The animation pictures lie over imgBIG's area.
constexpr int kImgBigLeft = 32;
constexpr int kImgAnimLeft = 60;
constexpr int kImgAnim1Left = 270;

std::string IntegerText(double v) {
    if (std::fabs(v) < 9e18) return std::to_string(static_cast<long long>(v));
    return FormatFixed(v, 0, 1);
}

}  // namespace

std::optional<std::string> PointerReadout(const ProgramState& state, const MainView& view,
                                          ReadoutPicture picture, int ix, int iy) {
    const Picture* pic = &view.imgBIG;
    int wantedIndex = 0;
    double min = state.MinValue, max = state.MaxValue;
    if (picture == ReadoutPicture::Image1) {
        pic = &view.Image1;
        wantedIndex = 1;
    } else if (picture == ReadoutPicture::Image2) {
        pic = &view.Image2;
        wantedIndex = 1;
        min = state.MinValue2;
        max = state.MaxValue2;
    }
    if (view.itemIndex != wantedIndex) return std::nullopt;

    const int W = pic->canvas.width(), H = pic->canvas.height();
    const std::int64_t span = std::int64_t{state.MaxNoRows} - state.MinNoRows;
    const double yr = static_cast<double>(span * (ix - XOffsetL)) / (W - XOffsetL - XOffsetR);
    const double yrBP = RoundHalfEven(state.MaxNoRows - yr);
    const double depthOfWindow = static_cast<double>(std::int64_t{state.MaxNoCols} - state.MinNoCols) * pic->colSize;
    const double dpt = RoundHalfEven((iy - YOffsetT) * depthOfWindow / (H - YOffsetT - YOffsetB));

    const Color c = pic->canvas.pixel(ix, iy);
    std::string value;
    if (!state.ContLeg) {
        // The highest class with this colour; class 1 when none has it.
        int leg = 1;
        for (int i = 1, n = std::min(state.NoLegend, MaxLegend); i <= n; ++i)
            if (state.Legend[i].Kleur == c) leg = i;
        value = FiveDecimals(state.Legend[leg].Low) + "-" + FiveDecimals(state.Legend[leg].High);
    } else {
        const double waarde = (max - min) * ((-static_cast<double>(c) / GreyUnit + 255) / 255) + min;
        value = FiveDecimals(waarde);
    }

    if (!std::isfinite(yrBP) || !std::isfinite(dpt) || yrBP > state.MaxNoRows || yrBP < state.MinNoRows ||
        dpt < 0 || dpt > depthOfWindow)
        return std::string();
    return "YearBP=" + IntegerText(yrBP) + "; Depth=" + IntegerText(dpt) + "; Value=" + value;
}

std::optional<std::string> PointerReadoutAt(const ProgramState& state, const MainView& view,
                                            PointerSource source, int x, int y) {
    switch (source) {
    case PointerSource::Image1: return PointerReadout(state, view, ReadoutPicture::Image1, x, y);
    case PointerSource::Image2: return PointerReadout(state, view, ReadoutPicture::Image2, x, y);
    case PointerSource::imgBIG: return PointerReadout(state, view, ReadoutPicture::Big, x, y);
    case PointerSource::imgANIM:
        return PointerReadout(state, view, ReadoutPicture::Big, x + kImgAnimLeft - kImgBigLeft, y);
    case PointerSource::imgANIM1:
        return PointerReadout(state, view, ReadoutPicture::Big, x + kImgAnim1Left - kImgBigLeft, y);
    }
    return std::nullopt;
}

}  // namespace pelorin
