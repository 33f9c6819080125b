#include "explore/window/ExploreWindow.h"

#include "core/DataFile.h"

namespace pelorin {

ExploreWindow* OpenExploreWindow(const ProgramState& state, bool twoSets, ExploreWindow::ApplyToMain apply,
                                 QWidget* parent) {
    std::shared_ptr<const ExploreData> data;
    if (!twoSets && !state.DataFileName2.empty()) {
        // One graph chosen after a comparison: the second name is left over.
        ProgramState one = state;
        one.DataFileName2.clear();
        data = std::make_shared<const ExploreData>(LoadExploreData(one));
    } else {
        data = std::make_shared<const ExploreData>(LoadExploreData(state));
    }
    std::vector<std::unique_ptr<MapSource>> sets;
    sets.push_back(SetMapSource(data, 1));
    std::unique_ptr<MapSource> difference;
    if (data->twoSets()) {
        sets.push_back(SetMapSource(data, 2));
        difference = DifferenceMapSource(data);
    }
    auto* window = new ExploreWindow(std::move(sets), std::move(difference), ColorMap::Classes(state),
                                     std::move(apply), parent);
    window->setClimatePeriods(ReadClimateRecords(ClimFileNameFor(state.DataFileName1)));
    return window;
}

}  // namespace pelorin
