/*
 * Turns data values into opaque or reserved ARGB colours by a continuous scale or by a legend's
 * classes. A value passes from color to colorOfNumber, which sorts out what has no place on the
 * scale and then picks a rule by kind; viridis, cividis and logarithmic grey go on through
 * position and colorAt. Data colours pass through nudged last, which keeps them apart from the
 * three reserved ones.
 */
#include "explore/ColorMap.h"

#include "core/CellColor.h"
#include "explore/ColorTables.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace pelorin {

namespace {

// Spelled as ColorMapName gives them, so ColorMapNamed finds each one. "classes" is left out
// because it needs a legend, not just a range.
constexpr std::array<std::string_view, 4> kContinuousNames{"viridis", "cividis", "grey", "diverging"};

constexpr Argb kWhite = 0xFFFFFFFF;
constexpr Argb kColdEnd = 0xFF2166AC;  // the diverging map's blue
constexpr Argb kWarmEnd = 0xFFB2182B;  // and red

// Channels must lie in 0..255: nothing is masked, so a larger number would spill into the next
// channel.
constexpr Argb Rgb(int r, int g, int b) {
    return 0xFF000000u | (static_cast<Argb>(r) << 16) | (static_cast<Argb>(g) << 8) | static_cast<Argb>(b);
}
constexpr int Red(Argb c) { return static_cast<int>((c >> 16) & 0xFF); }
constexpr int Green(Argb c) { return static_cast<int>((c >> 8) & 0xFF); }
constexpr int Blue(Argb c) { return static_cast<int>(c & 0xFF); }

// 0x00BBGGRR, as the legend holds a colour.
Argb FromLegendColor(Color c) {
    // Red sits in the lowest byte here, so 0x000000FF becomes 0xFFFF0000.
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
    // Converted once, on the first call; later calls return a reference to the same table.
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
        // Linear from 255 down to the end's channel: halfway to the blue end's red of 33 gives 255
        // - 111 = 144.
        const double c = 255.0 + s * (e - 255.0);
        return static_cast<int>(std::lround(c));
    };
    int r = channel(Red(end)), g = channel(Green(end)), b = channel(Blue(end));
    // A tiny s rounds back to white: at 0.001 even the blue end's red only falls by 0.222.
    if (s > 0.0 && r == 255 && g == 255 && b == 255) {
        // The first step: the channels that fall furthest towards the end
        // fall by one, so the step already leans to its end's hue.
        const int nearest = std::max({Red(end), Green(end), Blue(end)});
        // The end's strongest channel stays at 255, so the blue end's first step is 0xFFFEFEFF and
        // the red end's 0xFFFFFEFE.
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
    // Matching goes through ColorMapName, so the spelling lives in one place for both directions;
    // case matters, and a new kind must join this list to be found.
    for (ColorMapKind k : {ColorMapKind::Viridis, ColorMapKind::Cividis, ColorMapKind::Grey, ColorMapKind::Diverging,
                           ColorMapKind::Classes})
        if (ColorMapName(k) == name) return k;
    return std::nullopt;
}

std::span<const std::string_view> ContinuousColorMapNames() { return kContinuousNames; }

ColorMap ColorMap::Continuous(ColorMapKind kind, ValueRange range) {
    ColorMap map;
    // A class map needs a legend, which this call does not have, so that kind falls back to
    // viridis.
    map.kind_ = kind == ColorMapKind::Classes ? ColorMapKind::Viridis : kind;
    map.range_ = range;
    return map;
}

bool ClassesAvailable(int noLegend) { return noLegend >= 1; }

ColorMap ColorMap::Classes(const ColorRec* legend1Based, int noLegend) {
    ColorMap map;
    // Without classes (nothing read yet) the graphs' class rule would paint
    // every value in an unset class colour, black: the grey scale instead.
    if (!ClassesAvailable(noLegend)) {
        map.kind_ = ColorMapKind::Grey;
        return map;
    }
    map.kind_ = ColorMapKind::Classes;
    const int n = std::min(noLegend, MaxLegend);
    // Entries 0 to n are copied, slot 0 included to keep the 1-based numbering, so the array must
    // hold n + 1 records but need not outlive the call. With 3 classes the copy has 4 records, and
    // colorOfNumber gets the 3 back as size - 1.
    map.legend_.assign(legend1Based, legend1Based + n + 1);
    return map;
}

double ColorMap::position(double v) const {
    double lo = range_.min, hi = range_.max;
    if (log_) {
        // Written as negations so that NaN also ends here, before any logarithm is taken. On a
        // range of 1 to 100 the value 10 lands at 0.5.
        if (!(lo > 0.0) || !(hi > lo) || !(v > lo)) return 0.0;
        if (v >= hi) return 1.0;
        return std::clamp((std::log(v) - std::log(lo)) / (std::log(hi) - std::log(lo)), 0.0, 1.0);
    }
    // An empty or reversed range puts every value at 0 and avoids a division by zero below.
    if (!(hi > lo) || v <= lo) return 0.0;
    if (v >= hi) return 1.0;
    // Halves first, so a range wider than the largest double stays finite.
    const double t = (v / 2 - lo / 2) / (hi / 2 - lo / 2);
    return std::clamp(t, 0.0, 1.0);
}

Argb ColorMap::nudged(Argb c) const {
    // Of four neighbours in the lowest bits one is free of the three colours
    // that are no data value's.
    for (Argb step : {0u, 1u, 2u, 3u, 256u}) {
        // Alpha is left out of the comparison, so a reserved colour is avoided whatever its
        // opacity. Step 0 comes first, so a colour that clashes with none is returned unchanged.
        const Argb d = (c ^ step) & 0xFFFFFFu;
        if (d != (missing_ & 0xFFFFFFu) && d != (outside_ & 0xFFFFFFu) && d != (nonPositive_ & 0xFFFFFFu))
            return c ^ step;
    }
    return c;
}

Argb ColorMap::colorAt(double t) const {
    // clamp would let NaN through, and converting that to a table index is undefined.
    t = std::clamp(std::isnan(t) ? 0.0 : t, 0.0, 1.0);
    switch (kind_) {
    case ColorMapKind::Viridis:
    case ColorMapKind::Cividis: {
        const auto& table = kind_ == ColorMapKind::Viridis ? Viridis() : Cividis();
        // Each entry covers 1/256 of the scale, so 0.5 gives entry 128; t = 1 would give 256 and
        // is held at the last entry.
        const auto i = std::min<std::size_t>(255, static_cast<std::size_t>(std::floor(t * 256.0)));
        return nudged(table[i]);
    }
    case ColorMapKind::Grey: return nudged(FromLegendColor(GreyAt(t)));
    case ColorMapKind::Diverging:
        // White stands at the middle of the scale: 0.25 is halfway to blue, 0.75 halfway to red.
        // This agrees with colorOfNumber where the centre is the middle of the range.
        if (t < 0.5) return nudged(TowardsFromWhite(kColdEnd, (0.5 - t) * 2.0));
        return nudged(TowardsFromWhite(kWarmEnd, (t - 0.5) * 2.0));
    case ColorMapKind::Classes: break;
    }
    return missing_;
}

Argb ColorMap::color(double v) const {
    // Only this entry point treats the Missing marker specially; colorOfNumber colours a number
    // equal to it like any other.
    if (v == Missing) return missing_;
    return colorOfNumber(v);
}

Argb ColorMap::colorOfNumber(double v) const {
    // Must come first: NaN fails every comparison below and would end up as the full red of the
    // diverging map.
    if (std::isnan(v)) return missing_;
    if (offLogScale(v)) return nonPositive_;
    switch (kind_) {
    case ColorMapKind::Classes:
        return nudged(FromLegendColor(ClassColor(v, legend_.data(), static_cast<int>(legend_.size()) - 1)));
    case ColorMapKind::Grey:
        // GreyColor is given only the plain range, so a logarithmic scale has to go through
        // position.
        if (log_) return colorAt(position(v));
        // The main window's grey levels over the same range.
        return nudged(FromLegendColor(GreyColor(v, range_.min, range_.max)));
    case ColorMapKind::Diverging: {
        const double c = center_;
        if (v == c) return nudged(kWhite);
        if (v < c) {
            const double span = c - range_.min;
            // Each side is scaled by its own span. With centre 0 and range -2 to 10, -1 is halfway
            // to blue but 1 only a tenth of the way to red. Values at or beyond the range's end,
            // or a side without width, take the full end colour.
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

bool ColorMap::operator==(const ColorMap& o) const {
    const auto sameClass = [](const ColorRec& a, const ColorRec& b) {
        return a.Low == b.Low && a.High == b.High && a.Kleur == b.Kleur;
    };
    // Legends match when they have as many entries, in the same order, with equal bounds and
    // colours.
    return kind_ == o.kind_ && range_ == o.range_ && log_ == o.log_ && center_ == o.center_ &&
           missing_ == o.missing_ && outside_ == o.outside_ && nonPositive_ == o.nonPositive_ &&
           std::equal(legend_.begin(), legend_.end(), o.legend_.begin(), o.legend_.end(), sameClass);
}

void ColorMap::colorize(std::span<const double> values, std::span<Argb> out) const {
    // The shorter span sets the count; any further places in `out` keep their contents.
    const std::size_t n = std::min(values.size(), out.size());
    for (std::size_t i = 0; i < n; ++i) out[i] = color(values[i]);
}

ValueRange RangeOf(std::optional<double> min, std::optional<double> max) {
    // One absent bound is enough to fall back to the default range.
    if (!min || !max) return {};
    return {*min, *max};
}

// The smallest range holding both, so -1 to 3 and 0 to 5 give -1 to 5.
ValueRange SharedRange(ValueRange a, ValueRange b) { return {std::min(a.min, b.min), std::max(a.max, b.max)}; }

ValueRange SymmetricRange(ValueRange r) {
    // The larger distance from zero serves both sides: -2 to 5 becomes -5 to 5, so equal distances
    // from a centre of 0 get equal strength.
    const double m = std::max(std::fabs(r.min), std::fabs(r.max));
    return {-m, m};
}

}  // namespace pelorin
