#include "explore/window/ExploreWindow.h"

namespace pelorin {

ExploreWindow* OpenExploreWindow(const ProgramState& state, ExploreWindow::ApplyToMain apply, QWidget* parent) {
    auto data = std::make_shared<const ExploreData>(LoadExploreData(state));
    std::vector<std::unique_ptr<MapSource>> sets;
    sets.push_back(SetMapSource(data, 1));
    std::unique_ptr<MapSource> difference;
    if (data->twoSets()) {
        sets.push_back(SetMapSource(data, 2));
        difference = DifferenceMapSource(data);
    }
    auto* window = new ExploreWindow(std::move(sets), std::move(difference), ColorMap::Classes(state), std::move(apply),
                                     parent);
    return window;
}

}  // namespace pelorin
