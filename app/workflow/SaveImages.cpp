#include "app/workflow/SaveImages.h"

#include <filesystem>
#include <system_error>

namespace pelorin {

namespace {

bool IsExistingFile(const std::string& path) {
    if (path.empty()) return false;
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

}  // namespace

std::vector<std::pair<const Picture*, std::string>> PicturesToSave(const ProgramState& state, const MainView& view) {
    std::vector<std::pair<const Picture*, std::string>> pictures{{&view.Image3, "legend"}, {&view.imgBIG, ""}};
    if (!state.DataFileName2.empty()) {
        pictures.push_back({&view.Image1, "1"});
        pictures.push_back({&view.Image2, "2"});
    }
    if (IsExistingFile(state.ClimFileName)) pictures.push_back({&view.Image4, "climateperiods"});
    return pictures;
}

SaveResult SavePictures(const ProgramState& state, const MainView& view, const std::string& folder,
                        const std::string& prefix, ImageFormat format, bool flushToDisk) {
    const bool two = !state.DataFileName2.empty();
    std::vector<NamedPicture> pictures;
    for (const auto& [picture, suffix] : PicturesToSave(state, view)) pictures.push_back({&picture->canvas, suffix});
    const bool climate = pictures.back().suffix == "climateperiods";

    SaveResult result;
    result.paths = SavePictureSet(pictures, folder, prefix, format, flushToDisk);

    // The message names the folder the files really went to; with no folder
    // given they land in the current one.
    std::string shownFolder = folder;
    if (shownFolder.empty()) {
        std::error_code ec;
        shownFolder = std::filesystem::current_path(ec).string();
    }
    auto name = [&](std::size_t i) { return prefix + pictures[i].suffix + ImageExtension(format); };
    // Qt's message box breaks lines at "\n". With two data sets the single
    // view is still written, but the comparison pictures are what the user
    // looks at, so they are listed instead.
    std::string message = "Images saved to:\n" + name(0);
    if (two)
        message += "\n" + name(2) + "\n" + name(3);
    else
        message += "\n" + name(1);
    if (climate) message += "\n" + name(pictures.size() - 1);
    message += "\n(" + shownFolder + ")";
    result.message = std::move(message);
    return result;
}

}  // namespace pelorin
