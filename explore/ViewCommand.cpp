#include "explore/ViewCommand.h"

#include "core/NumberText.h"

namespace pelorin {

namespace {

std::string Pair(double first, double second) {
    std::string text = ShortestText(first);
    text += ':';
    AppendShortestText(text, second);
    return text;
}

}  // namespace

std::optional<std::vector<std::string>> ViewCommandArguments(const ViewCommandSettings& view) {
    if (view.dataFiles.empty() || view.dataFiles.size() > 2) return std::nullopt;
    if (view.difference && view.dataFiles.size() != 2) return std::nullopt;
    if (view.colorMap == ColorMapKind::Classes) return std::nullopt;
    std::vector<std::string> args{"--format", view.format, "--plot", view.difference ? "difference" : "map",
                                  "--time-window", Pair(view.window.older, view.window.younger),
                                  "--depth-window", Pair(view.window.top, view.window.bottom),
                                  "--colormap", std::string(ColorMapName(view.colorMap))};
    if (view.wholeView && !view.difference) {
        if (view.dataFiles.size() != 2) return std::nullopt;
        args[3] = "view";
    }
    if (view.size)
        args.insert(args.end(), {"--size", std::to_string(view.size->first) + "x" + std::to_string(view.size->second)});
    if (view.scale != 1) args.insert(args.end(), {"--scale", std::to_string(view.scale)});
    if (view.range)
        args.insert(args.end(), {"--range", Pair(view.range->min, view.range->max)});
    else if (view.sharedRange)
        args.push_back("--shared-range");
    // The command ignores --robust beside --range; so does the view.
    if (view.robust && !view.range) args.push_back("--robust");
    // A log scale and a centre belong to different maps: the diverging map
    // is placed about its centre, the others may take a log scale.
    if (view.colorMap == ColorMapKind::Diverging) {
        if (view.center) args.insert(args.end(), {"--center", ShortestText(*view.center)});
    } else if (view.logScale) {
        args.push_back("--log");
    }
    if (view.anomaly) args.insert(args.end(), {"--anomaly", Pair(view.anomaly->older, view.anomaly->younger)});
    for (double v : view.isolines) args.insert(args.end(), {"--isoline", ShortestText(v)});
    // A data file named like an option would be read as one.
    bool dashed = false;
    for (const std::string& file : view.dataFiles) dashed = dashed || file.starts_with('-');
    if (dashed) args.push_back("--");
    args.insert(args.end(), view.dataFiles.begin(), view.dataFiles.end());
    return args;
}

}  // namespace pelorin
