#include "explore/ColorMap.h"

#include "core/NumberText.h"
#include "explore/ColorTables.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace pelorin {

namespace {

constexpr std::array<std::string_view, 4> kContinuousNames{"viridis", "cividis", "grey", "diverging"};

constexpr Argb kWhite = 0xFFFFFFFF;
constexpr Argb kColdEnd = 0xFF2166AC;  // the diverging map's blue
constexpr Argb kWarmEnd = 0xFFB2182B;  // and red

constexpr Argb Rgb(int r, int g, int b) {
    return 0xFF000000u | (static_cast<Argb>(r) << 16) | (static_cast<Argb>(g) << 8) | static_cast<Argb>(b);
}
constexpr int Red(Argb c) { return static_cast<int>((c >> 16) & 0xFF); }
constexpr int Green(Argb c) { return static_cast<int>((c >> 8) & 0xFF); }
constexpr int Blue(Argb c) { return static_cast<int>(c & 0xFF); }

// 0x00BBGGRR, as the legend holds a colour.
Argb FromLegendColor(Color c) {
    const auto u = static_cast<std::uint32_t>(c);
    return Rgb(static_cast<int>(u & 0xFF), static_cast<int>((u >> 8) & 0xFF), static_cast<int>((u >> 16) & 0xFF));
}

std::array<Argb, 256> TableOf(const std::array<std::array<double, 3>, 256>& table) {
    std::array<Argb, 256> out{};
    for (std::size_t i = 0; i < table.size(); ++i)
        out[i] = Rgb(static_cast<int>(std::lround(table[i][0] * 255.0)), static_cast<int>(std::lround(table[i][1] * 255.0)),
                     static_cast<int>(std::lround(table[i][2] * 255.0)));
    return out;
}

const std::array<Argb, 256>& Viridis() {
    static const std::array<Argb, 256> table = TableOf(kViridisTable);
    return table;
}
const std::array<Argb, 256>& Cividis() {
    static const std::array<Argb, 256> table = TableOf(kCividisTable);
    return table;
}

// From white towards `end` by s in 0..1; with s > 0 at least one step away
// from white, so the sign of a value against the centre always shows.
Argb TowardsFromWhite(Argb end, double s) {
    s = std::clamp(s, 0.0, 1.0);
    auto channel = [s](int e) {
        const double c = 255.0 + s * (e - 255.0);
        return static_cast<int>(std::lround(c));
    };
    int r = channel(Red(end)), g = channel(Green(end)), b = channel(Blue(end));
    if (s > 0.0 && r == 255 && g == 255 && b == 255) {
        // The first step: the channels that fall furthest towards the end
        // fall by one, so the step already leans to its end's hue.
        const int nearest = std::max({Red(end), Green(end), Blue(end)});
        if (Red(end) < nearest) r = 254;
        if (Green(end) < nearest) g = 254;
        if (Blue(end) < nearest) b = 254;
    }
    return Rgb(r, g, b);
}

}  // namespace

std::string_view ColorMapName(ColorMapKind kind) {
    switch (kind) {
    case ColorMapKind::Viridis: return "viridis";
    case ColorMapKind::Cividis: return "cividis";
    case ColorMapKind::Grey: return "grey";
    case ColorMapKind::Diverging: return "diverging";
    case ColorMapKind::Classes: return "classes";
    }
    return {};
}

std::optional<ColorMapKind> ColorMapNamed(std::string_view name) {
    for (ColorMapKind k : {ColorMapKind::Viridis, ColorMapKind::Cividis, ColorMapKind::Grey, ColorMapKind::Diverging,
                           ColorMapKind::Classes})
        if (ColorMapName(k) == name) return k;
    return std::nullopt;
}

std::span<const std::string_view> ContinuousColorMapNames() { return kContinuousNames; }

ColorMap ColorMap::Continuous(ColorMapKind kind, ValueRange range) {
    ColorMap map;
    map.kind_ = kind == ColorMapKind::Classes ? ColorMapKind::Viridis : kind;
    map.range_ = range;
    return map;
}

ColorMap ColorMap::Classes(const ColorRec* legend1Based, int noLegend) {
    ColorMap map;
    map.kind_ = ColorMapKind::Classes;
    // Without classes (nothing read yet) every value takes class 1, as on
    // the graphs.
    const int n = std::clamp(noLegend, 1, MaxLegend);
    for (int i = 1; i <= n; ++i)
        map.classes_.push_back({legend1Based[i].Low, legend1Based[i].High, FromLegendColor(legend1Based[i].Kleur)});
    return map;
}

double ColorMap::position(double v) const {
    double lo = range_.min, hi = range_.max;
    if (log_) {
        if (!(lo > 0.0) || !(hi > lo) || !(v > lo)) return 0.0;
        if (v >= hi) return 1.0;
        return std::clamp((std::log(v) - std::log(lo)) / (std::log(hi) - std::log(lo)), 0.0, 1.0);
    }
    if (!(hi > lo) || v <= lo) return 0.0;
    if (v >= hi) return 1.0;
    // Halves first, so a range wider than the largest double stays finite.
    const double t = (v / 2 - lo / 2) / (hi / 2 - lo / 2);
    return std::clamp(t, 0.0, 1.0);
}

Argb ColorMap::nudged(Argb c) const {
    return (c & 0xFFFFFFu) == (missing_ & 0xFFFFFFu) ? c ^ 1u : c;
}

Argb ColorMap::colorAt(double t) const {
    t = std::clamp(std::isnan(t) ? 0.0 : t, 0.0, 1.0);
    switch (kind_) {
    case ColorMapKind::Viridis:
    case ColorMapKind::Cividis: {
        const auto& table = kind_ == ColorMapKind::Viridis ? Viridis() : Cividis();
        const auto i = std::min<std::size_t>(255, static_cast<std::size_t>(std::floor(t * 256.0)));
        return nudged(table[i]);
    }
    case ColorMapKind::Grey: {
        const int g = static_cast<int>(RoundHalfEven((1.0 - t) * 255.0));
        return nudged(Rgb(g, g, g));
    }
    case ColorMapKind::Diverging:
        if (t < 0.5) return nudged(TowardsFromWhite(kColdEnd, (0.5 - t) * 2.0));
        return nudged(TowardsFromWhite(kWarmEnd, (t - 0.5) * 2.0));
    case ColorMapKind::Classes: break;
    }
    return missing_;
}

Argb ColorMap::color(double v) const {
    if (v == Missing) return missing_;
    return colorOfNumber(v);
}

Argb ColorMap::colorOfNumber(double v) const {
    if (std::isnan(v)) return missing_;
    switch (kind_) {
    case ColorMapKind::Classes: {
        // The graphs' class rule: class 1 by default, then class i (2..n)
        // for Low < v <= High with the highest i winning, then class 1 for
        // v <= Low of class 1, last class n for v > High of class n.
        const std::size_t n = classes_.size();
        if (v > classes_[n - 1].high) return nudged(classes_[n - 1].colour);
        if (v <= classes_[0].low) return nudged(classes_[0].colour);
        for (std::size_t i = n; i >= 2; --i)
            if (classes_[i - 1].low < v && v <= classes_[i - 1].high) return nudged(classes_[i - 1].colour);
        return nudged(classes_[0].colour);
    }
    case ColorMapKind::Diverging: {
        const double c = center_;
        if (v == c) return nudged(kWhite);
        if (v < c) {
            const double span = c - range_.min;
            const double s = span > 0.0 && v > range_.min ? (c - v) / span : 1.0;
            return nudged(TowardsFromWhite(kColdEnd, s));
        }
        const double span = range_.max - c;
        const double s = span > 0.0 && v < range_.max ? (v - c) / span : 1.0;
        return nudged(TowardsFromWhite(kWarmEnd, s));
    }
    default: return colorAt(position(v));
    }
}

void ColorMap::colorize(std::span<const double> values, std::span<Argb> out) const {
    const std::size_t n = std::min(values.size(), out.size());
    for (std::size_t i = 0; i < n; ++i) out[i] = color(values[i]);
}

ValueRange RangeOf(std::optional<double> min, std::optional<double> max) {
    if (!min || !max) return {};
    return {*min, *max};
}

ValueRange SharedRange(ValueRange a, ValueRange b) { return {std::min(a.min, b.min), std::max(a.max, b.max)}; }

ValueRange SymmetricRange(ValueRange r) {
    const double m = std::max(std::fabs(r.min), std::fabs(r.max));
    return {-m, m};
}

}  // namespace pelorin
