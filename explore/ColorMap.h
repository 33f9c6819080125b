#pragma once

#include "core/ProgramState.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace pelorin {

// 0xAARRGGBB, as QImage::Format_ARGB32 and QRgb hold a pixel.
using Argb = std::uint32_t;

// Neutral grey: what a missing cell shows unless the user picks another colour.
inline constexpr Argb kDefaultMissingColor = 0xFF808080;

enum class ColorMapKind {
    Viridis,    // perceptually uniform
    Cividis,    // also for colour-blind eyes
    Grey,       // white low, black high, the main window's grey levels
    Diverging,  // blue below the centre, white at it, red above
    Classes     // the legend classes of the state, same bounds and colours
};

// The names the user types: "viridis", "cividis", "grey", "diverging"
// ("classes" for the legend classes).
std::string_view ColorMapName(ColorMapKind kind);
std::optional<ColorMapKind> ColorMapNamed(std::string_view name);
// The names of the continuous maps, in the order --help lists them.
std::span<const std::string_view> ContinuousColorMapNames();

// A value range min..max of a colour map.
struct ValueRange {
    double min = 0.0;
    double max = 1.0;
    bool operator==(const ValueRange&) const = default;
};

// The colour of a value, as a small value type: copy it, compare it, colour a
// run of values with it. Missing (-999) takes the missing colour, and no
// value's colour equals the missing colour: a data colour that would be the
// same is moved by one step of blue.
//
// Continuous maps place v at t = (v - min) / (max - min) clamped to 0..1
// (t = 0 for an empty range, as the main window paints every value of one
// white); with log scale t = (ln v - ln min) / (ln max - ln min), a value
// <= 0 taking the low end (a log range must be positive, which the callers
// check; log scale plays no part in diverging and classes). Viridis and cividis take entry
// min(255, floor(256 t)) of their 256-colour tables; grey is the main window's
// level round((1 - t) 255); diverging runs blue -> white over min..centre and
// white -> red over centre..max, so a value above the centre is never drawn
// white or blue and one below never white or red (a centre outside the range
// leaves only one half). Not-a-number takes the missing colour; infinities
// the ends of the range.
class ColorMap {
public:
    ColorMap() = default;  // viridis over 0..1
    static ColorMap Continuous(ColorMapKind kind, ValueRange range);
    // The legend classes Legend[1..noLegend] (0x00BBGGRR colours) as the
    // graphs colour a value; the range and log scale play no part.
    static ColorMap Classes(const ColorRec* legend1Based, int noLegend);
    static ColorMap Classes(const ProgramState& state) { return Classes(state.Legend.data(), state.NoLegend); }

    ColorMapKind kind() const { return kind_; }
    ValueRange range() const { return range_; }
    bool logScale() const { return log_; }
    double center() const { return center_; }
    Argb missingColor() const { return missing_; }

    ColorMap& setRange(ValueRange range) { range_ = range; return *this; }
    ColorMap& setLogScale(bool on) { log_ = on; return *this; }
    ColorMap& setCenter(double center) { center_ = center; return *this; }   // diverging only
    ColorMap& setMissingColor(Argb colour) { missing_ = colour | 0xFF000000u; return *this; }

    Argb color(double v) const;
    // The colour of a number that is not a data value, such as a difference,
    // where -999 is a number like any other (not-a-number is missing).
    Argb colorOfNumber(double v) const;
    // out[i] = color(values[i]); out must be as long as values.
    void colorize(std::span<const double> values, std::span<Argb> out) const;

    // The colour at t in 0..1 of a continuous map (for a colour scale), with
    // the same nudge away from the missing colour.
    Argb colorAt(double t) const;

    bool operator==(const ColorMap&) const = default;

private:
    Argb nudged(Argb c) const;
    double position(double v) const;  // t in 0..1

    ColorMapKind kind_ = ColorMapKind::Viridis;
    ValueRange range_{};
    bool log_ = false;
    double center_ = 0.0;
    Argb missing_ = kDefaultMissingColor;
    struct Class {
        double low = 0.0, high = 0.0;
        Argb colour = 0;
        bool operator==(const Class&) const = default;
    };
    std::vector<Class> classes_;
};

// The range of a data set's values, the range both share, and the range
// symmetric about 0 that holds every value of a difference. A range without
// values is 0..1; a range of one value v is v..v (the map then paints its
// low end).
ValueRange RangeOf(std::optional<double> min, std::optional<double> max);
ValueRange SharedRange(ValueRange a, ValueRange b);
ValueRange SymmetricRange(ValueRange r);

}  // namespace pelorin
