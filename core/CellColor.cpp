#include "core/CellColor.h"

#include <algorithm>
#include <limits>

namespace pelorin {

namespace {

inline Color GreyLevelColor(double v, double min, double max) {
    double vp = v >= max ? max : v;
    if (vp < min) vp = min;
    double span = max - min, offset = vp - min;
    // A range wider than the largest double (values towards +-1.8E308 of
    // both signs) is measured in halves, which do not overflow.
    if (span == std::numeric_limits<double>::infinity()) {
        span = max / 2 - min / 2;
        offset = vp / 2 - min / 2;
    }
    return GreyAt(offset / span);
}

}  // namespace

Color ClassColor(double v, const ColorRec* legend, int noLegend) {
    // Without classes (nothing read yet) every value takes class 1.
    const int n = std::clamp(noLegend, 1, MaxLegend);
    // The class rules apply in this order, each overriding the ones before:
    // class 1 by default, then class i (2..n) for Low < v <= High with the
    // highest i winning, then class 1 for v <= Low of class 1, last class n
    // for v > High of class n. Testing them in reverse stops at the first hit.
    if (v > legend[n].High) return legend[n].Kleur;
    if (v <= legend[1].Low) return legend[1].Kleur;
    for (int i = n; i >= 2; --i) {
        if (legend[i].Low < v && v <= legend[i].High) return legend[i].Kleur;
    }
    return legend[1].Kleur;
}

Color GreyColor(double v, double min, double max) {
    // An empty range (max == min, for instance a data set of zeros) has no
    // grey scale: every value is the range's lower end and paints white, as
    // a range whose minimum lies above its maximum does.
    if (max == min) return clWhite;
    return GreyLevelColor(v, min, max);
}

CellColorRule CellColorRule::For(const ProgramState& state, int dataSet) {
    if (!state.ContLeg) return Classes(state.Legend.data(), state.NoLegend);
    return dataSet == 2 ? Grey(state.MinValue2, state.MaxValue2) : Grey(state.MinValue, state.MaxValue);
}

CellColorRule CellColorRule::Classes(const ColorRec* legend1Based, int noLegend) {
    CellColorRule rule;
    rule.legend_ = legend1Based;
    rule.noLegend_ = std::clamp(noLegend, 1, MaxLegend);
    return rule;
}

CellColorRule CellColorRule::Grey(double min, double max) {
    CellColorRule rule;
    rule.grey_ = true;
    rule.min_ = min;
    rule.max_ = max;
    return rule;
}

Color CellColorRule::operator()(double v) const {
    if (v == Missing) return clMissing;
    if (!grey_) return ClassColor(v, legend_, noLegend_);
    if (max_ == min_) return clWhite;
    return GreyLevelColor(v, min_, max_);
}

}  // namespace pelorin
