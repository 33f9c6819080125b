#pragma once

#include "explore/ColorMap.h"
#include "explore/ExploreModel.h"
#include "explore/ExploreQueries.h"

#include <array>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace pelorin {

// The largest magnitude an axis or colour bar of the plots can show: the
// plotting library refuses a range reaching beyond it (and one narrower than
// its smallest width) and keeps its previous axes without a word.
inline constexpr double kLargestDrawable = 1e250;

// Smallest and largest value of a data set that is not missing, of its
// positive values only with `positiveOnly`; nothing when there is none.
std::optional<ValueRange> ValueRangeOf(const ExploreDataSet& set, bool positiveOnly);

// The values of a data set in a window (missing cells and not-a-number left
// out; values > 0 only with `positiveOnly`), appended to `out`.
void AppendShownValues(const ExploreDataSet& set, const ViewWindow& window, bool positiveOnly,
                       std::vector<double>& out);

// The exact 2nd to 98th percentile of `values` (linear between the two order
// statistics nearest each, as the usual definition); nothing without values.
// The values are reordered.
std::optional<ValueRange> RobustRange(std::span<double> values);

// A range an axis or colour bar can show: a range of one value gets a width
// around it (half its magnitude each side; 0.5 for 0; on a log scale a
// factor of 2 each side), a reversed one is turned round.
ValueRange DrawableRange(ValueRange r, bool log);

// Why a range cannot be shown (not finite, beyond kLargestDrawable), naming
// `what`; nothing when it can.
std::optional<std::string> UndrawableRange(ValueRange r, const std::string& what);

// The colour settings of the maps of the data sets, as the window's controls
// and pelorin-render's options give them.
struct ColorSettings {
    ColorMapKind kind = ColorMapKind::Viridis;
    bool log = false;     // on the continuous maps but diverging only
    bool shared = false;  // one range over both data sets
    bool robust = false;  // 2nd to 98th percentile of the shown values
    std::optional<ValueRange> range;  // set by the user: wins over the two above
    double center = 0.0;
    // Single ends typed in per set (only the first pair counts when shared),
    // put into the range found above; a low end at or below 0 is passed over
    // on a log scale.
    std::array<std::optional<double>, 2> low{}, high{};

    // A log scale plays no part in the diverging and classes maps.
    bool logShown() const { return log && kind != ColorMapKind::Diverging && kind != ColorMapKind::Classes; }
};

// The colour range of each data set's map: the range the user set; else the
// robust range of the values each map shows in its window, or the whole
// data's range (per set, or over both with `shared`), with the typed ends
// put in (a pair that would run backwards keeps the found range; one end
// beyond the other end of the range takes both along). On a log scale only
// positive values count, for the shared range too; a data set without any
// takes the range of the others. Throws PelorinError (kind Refused) when a
// log scale is asked for and no data set shown has a positive value, or a
// user's log range is not above 0.
std::vector<ValueRange> MapRanges(const ColorSettings& settings, std::span<const ExploreDataSet* const> sets,
                                  std::span<const ViewWindow> windows);

// The same from each data set's range as ValueRangeOf gives it (of its
// positive values on a log scale), found elsewhere (a scan of the files);
// without the robust range, which needs the values themselves.
std::vector<ValueRange> MapRangesOf(const ColorSettings& settings, std::span<const std::optional<ValueRange>> found);

// The range of the difference map "2 - 1", symmetric about 0: over the
// user's range, or over every difference (-1..1 without any).
ValueRange DifferenceRange(const ColorSettings& settings, const ExploreData& data);

// The colour maps themselves, from the settings and ranges above; `classes`
// is the map the classes setting takes (ColorMap::Classes of the state).
ColorMap SetColorMap(const ColorSettings& settings, ValueRange range, const ColorMap& classes = {});
ColorMap DifferenceColorMap(ValueRange range);

}  // namespace pelorin
