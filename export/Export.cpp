#include "Export.h"

#include "PelorinError.h"

#include <QSaveFile>
#include <QString>

#include <filesystem>
#include <system_error>

namespace pelorin {

// Written through a QSaveFile: the old file of that name is replaced only
// once the new picture is complete on disk, and a full disk or a failed
// flush counts as a failure instead of leaving a truncated picture behind.
void SavePicture(const Canvas& canvas, const std::string& path, ImageFormat format) {
    QSaveFile file(QString::fromStdString(path));
    const bool ok = file.open(QIODevice::WriteOnly) &&
                    canvas.image().save(&file, format == ImageFormat::Png ? "PNG" : "BMP") &&
                    file.commit();
    if (!ok) throw PelorinError("The picture could not be saved", path);
}

namespace {

bool IsExistingFile(const std::string& path) {
    if (path.empty()) return false;
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

}  // namespace

SaveResult SavePictures(const ProgramState& state, const MainView& view, const std::string& folder,
                        const std::string& prefix, ImageFormat format) {
    const std::string ext = format == ImageFormat::Png ? ".png" : ".bmp";
    std::string base = folder;
    if (!base.empty() && base.back() != '/') base += '/';

    // The message names the folder the files really went to; with no folder
    // given they land in the current one.
    std::string shownFolder = folder;
    if (shownFolder.empty()) {
        std::error_code ec;
        shownFolder = std::filesystem::current_path(ec).string();
    }

    SaveResult result;
    auto write = [&](const Picture& picture, const std::string& suffix) {
        const std::string path = base + prefix + suffix + ext;
        SavePicture(picture.canvas, path, format);
        result.paths.push_back(path);
        return prefix + suffix + ext;
    };

    // Qt's message box breaks lines at "\n".
    const std::string legendName = write(view.Image3, "legend");
    const std::string bigName = write(view.imgBIG, "");
    std::string message = "Images saved to:\n" + legendName + "\n" + bigName;
    if (!state.DataFileName2.empty()) {
        const std::string name1 = write(view.Image1, "1");
        const std::string name2 = write(view.Image2, "2");
        // With two data sets the single view is still written, but the
        // comparison pictures are what the user looks at, so they are listed.
        message = "Images saved to:\n" + legendName + "\n" + name1 + "\n" + name2;
    }
    if (IsExistingFile(state.ClimFileName)) message += "\n" + write(view.Image4, "climateperiods");
    message += "\n(" + shownFolder + ")";
    result.message = std::move(message);
    return result;
}

}  // namespace pelorin
