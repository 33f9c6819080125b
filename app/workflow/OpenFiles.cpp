#include "app/workflow/OpenFiles.h"

#include "app/workflow/Workflow.h"
#include "core/PelorinError.h"

#include <deque>
#include <filesystem>
#include <system_error>

namespace pelorin {

namespace {

// The window system with its open dialog answered by the given files; every
// other request goes to the real one.
class AnsweredDialogs : public Platform {
public:
    AnsweredDialogs(Platform& real, std::deque<std::string> answers) : real_(real), answers_(std::move(answers)) {}

    std::optional<std::string> askDataFile(const std::string& /*title*/) override {
        if (answers_.empty()) return std::nullopt;
        std::string answer = std::move(answers_.front());
        answers_.pop_front();
        return answer;
    }
    bool showLegendEditor() override { return real_.showLegendEditor(); }
    void showSpecialEffects(bool twoGraphs) override { real_.showSpecialEffects(twoGraphs); }
    void showMessage(const std::string& text) override { real_.showMessage(text); }
    void repaintNow() override { real_.repaintNow(); }
    void processEvents() override { real_.processEvents(); }
    void sleepMs(int ms) override { real_.sleepMs(ms); }

private:
    Platform& real_;
    std::deque<std::string> answers_;
};

// The dialog hands out absolute paths of existing files; a path from outside
// is made to look the same or refused.
std::string DialogPath(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path absolute = fs::absolute(fs::path(path), ec).lexically_normal();
    if (ec || !fs::exists(absolute, ec)) throw PelorinError(kFileNotFound, path, 0, PelorinError::Kind::Io);
    if (!fs::is_regular_file(absolute, ec)) throw PelorinError("Not a regular file", path, 0, PelorinError::Kind::Io);
    return absolute.string();
}

}  // namespace

void Do_OpenDataFiles(ProgramState& state, MainView& view, Platform& platform, const std::vector<std::string>& paths) {
    if (paths.empty() || paths.size() > 2) throw PelorinError("Open one data file, or two for a comparison", {}, 0, PelorinError::Kind::Refused);
    std::deque<std::string> answers;
    for (const std::string& path : paths) answers.push_back(DialogPath(path));

    view.itemIndex = static_cast<int>(answers.size()) - 1;
    Do_rdgrpNoGraphsClick(state, view);
    AnsweredDialogs dialogs(platform, std::move(answers));
    Do_bttnSelectFilesClick(state, view, dialogs);
}

}  // namespace pelorin
