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
// A cell outside the rows and columns a data set's file holds (a shorter or
// narrower data set placed beside the other): pale sand, in none of the maps.
inline constexpr Argb kDefaultOutsideColor = 0xFFE6D5B8;
// A value <= 0 on a log scale, which has no place on it: orange.
inline constexpr Argb kDefaultNonPositiveColor = 0xFFFF8C00;

enum class ColorMapKind {
    Viridis,    // perceptually uniform
    Cividis,    // also for colour-blind eyes
    Grey,       // white low, black high, the main window's grey levels
    Diverging,  // blue below the centre, white at it, red above
    Classes     // the legend classes of the state, same bounds and colours
};

// Whether the legend classes can colour a map: a legend of at least one
// class has been read. Without one the classes map takes the main window's
// grey scale (ColorMap::Classes), as the graphs do in their continuous mode.
bool ClassesAvailable(int noLegend);
inline bool ClassesAvailable(const ProgramState& state) { return ClassesAvailable(state.NoLegend); }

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
// run of values with it. Missing (-999) takes the missing colour, a cell
// outside the data the outside colour, a value <= 0 on a log scale the
// non-positive colour; no value's colour equals one of these three: a data
// colour that would be the same is moved by a step of blue (or green).
//
// Grey and classes are the main window's own rule (core/CellColor): the same
// value paints the same grey level or class colour in both windows.
//
// Continuous maps place v at t = (v - min) / (max - min) clamped to 0..1
// (t = 0 for an empty range, as the main window paints every value of one
// white); with log scale t = (ln v - ln min) / (ln max - ln min), a value
// <= 0 taking the non-positive colour (a log range must be positive, which the
// callers check; log scale plays no part in diverging and classes). Viridis and cividis take entry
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
    // graphs colour a value; the range and log scale play no part. Without
    // classes (noLegend < 1, see ClassesAvailable) the grey map, whose range
    // the caller sets as for any continuous map.
    static ColorMap Classes(const ColorRec* legend1Based, int noLegend);
    static ColorMap Classes(const ProgramState& state) { return Classes(state.Legend.data(), state.NoLegend); }

    ColorMapKind kind() const { return kind_; }
    ValueRange range() const { return range_; }
    bool logScale() const { return log_; }
    double center() const { return center_; }
    Argb missingColor() const { return missing_; }
    Argb outsideColor() const { return outside_; }
    Argb nonPositiveColor() const { return nonPositive_; }
    // The colour bar of this map shows an entry "<= 0": its values are on a
    // log scale.
    bool onLogScale() const { return log_ && kind_ != ColorMapKind::Diverging && kind_ != ColorMapKind::Classes; }
    // v is a number with no place on this map's log scale (<= 0).
    bool offLogScale(double v) const { return onLogScale() && v != Missing && v <= 0.0; }

    ColorMap& setRange(ValueRange range) { range_ = range; return *this; }
    ColorMap& setLogScale(bool on) { log_ = on; return *this; }
    ColorMap& setCenter(double center) { center_ = center; return *this; }   // diverging only
    ColorMap& setMissingColor(Argb color) { missing_ = color | 0xFF000000u; return *this; }
    ColorMap& setOutsideColor(Argb color) { outside_ = color | 0xFF000000u; return *this; }

    Argb color(double v) const;
    // The colour of a number that is not a data value, such as a difference,
    // where -999 is a number like any other (not-a-number is missing).
    Argb colorOfNumber(double v) const;
    // out[i] = color(values[i]); out must be as long as values.
    void colorize(std::span<const double> values, std::span<Argb> out) const;

    // The colour at t in 0..1 of a continuous map (for a colour scale), with
    // the same nudge away from the missing colour.
    Argb colorAt(double t) const;

    bool operator==(const ColorMap& other) const;

private:
    Argb nudged(Argb c) const;
    double position(double v) const;  // t in 0..1

    ColorMapKind kind_ = ColorMapKind::Viridis;
    ValueRange range_{};
    bool log_ = false;
    double center_ = 0.0;
    Argb missing_ = kDefaultMissingColor;
    Argb outside_ = kDefaultOutsideColor;
    Argb nonPositive_ = kDefaultNonPositiveColor;
    std::vector<ColorRec> legend_;  // 1-based: legend_[0] is unused
};

// The range of a data set's values, the range both share, and the range
// symmetric about 0 that holds every value of a difference. A range without
// values is 0..1; a range of one value v is v..v (the map then paints its
// low end).
ValueRange RangeOf(std::optional<double> min, std::optional<double> max);
ValueRange SharedRange(ValueRange a, ValueRange b);
ValueRange SymmetricRange(ValueRange r);

}  // namespace pelorin
