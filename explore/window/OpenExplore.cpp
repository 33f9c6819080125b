#include "explore/window/ExploreWindow.h"
#include "explore/window/ExploreFiles.h"

#include "core/DataFile.h"
#include "core/FileIdentity.h"

#include <algorithm>
#include <cmath>

namespace pelorin {

namespace {

bool Near(double a, double b) { return std::abs(a - b) <= 1e-9 * std::max({1.0, std::abs(a), std::abs(b)}); }

// The value range Special Effects set for a set, or nothing where it is the
// one the scan gave (the data's own, widened by half a class each way).
std::optional<ValueRange> SetRange(const ExploreDataSet& set, double low, double high, double delta) {
    if (!(low < high) || !std::isfinite(low) || !std::isfinite(high)) return std::nullopt;
    if (set.minValue() && set.maxValue() && Near(low + delta / 2, *set.minValue()) &&
        Near(high - delta / 2, *set.maxValue()))
        return std::nullopt;
    return ValueRange{low, high};
}

void TakeOverRanges(ExploreWindow& window, const ProgramState& state, const ExploreData& data) {
    const auto one = SetRange(data.set1, state.MinValue, state.MaxValue, state.DeltValue);
    const auto two = data.set2 ? SetRange(*data.set2, state.MinValue2, state.MaxValue2, state.DeltValue2)
                               : std::nullopt;
    if (two) window.setSharedRange(false);
    if (one) window.setColorLimits(1, one->min, one->max);
    if (two) window.setColorLimits(2, two->min, two->max);
}

std::vector<std::string> InputsOf(const ProgramState& state, bool twoSets) {
    std::vector<std::string> paths{state.DataFileName1};
    if (twoSets && !state.DataFileName2.empty()) paths.push_back(state.DataFileName2);
    return paths;
}

QStringList PathList(const std::vector<std::string>& paths) {
    QStringList list;
    for (const std::string& p : paths) list << QString::fromStdString(p);
    return list;
}

}  // namespace

bool ShowsSameInputs(const ExploreWindow& window, const ProgramState& state, bool twoSets) {
    return window.property("exploreInputs").toStringList() == PathList(InputsOf(state, twoSets)) &&
           !window.inputsChanged();
}

ExploreWindow* OpenExploreWindow(const ProgramState& state, bool twoSets, ExploreWindow::ApplyToMain apply,
                                 QWidget* parent, std::function<void()> reopen) {
    const std::vector<std::string> paths = InputsOf(state, twoSets);
    // Taken before reading: a change while the files are read counts too.
    std::vector<std::optional<FileIdentity>> identities;
    for (const std::string& path : paths) identities.push_back(IdentityOfFile(path));

    std::shared_ptr<const ExploreData> data;
    if (!twoSets && !state.DataFileName2.empty()) {
        // One graph chosen after a comparison: the second name is left over.
        ProgramState one = state;
        one.DataFileName2.clear();
        data = std::make_shared<const ExploreData>(LoadExploreData(one));
    } else {
        data = std::make_shared<const ExploreData>(LoadExploreData(state));
    }
    // Without legend classes the "classes" map is left unavailable.
    ColorMap classes = state.NoLegend > 0 ? ColorMap::Classes(state) : ColorMap();
    auto* window = WindowOnData(data, std::move(classes), std::move(apply), parent);
    window->setClimatePeriods(ReadClimateRecords(ClimFileNameFor(state.DataFileName1)));
    TakeOverRanges(*window, state, *data);
    window->setProperty("exploreInputs", PathList(paths));
    window->setDataFiles(paths, {});
    WatchInputs(*window, paths, std::move(identities), std::move(reopen));
    return window;
}

}  // namespace pelorin
