#include "explore/window/ExploreFiles.h"

#include "core/ClimateFile.h"
#include "core/DataFile.h"
#include "core/PelorinError.h"

#include <QMetaObject>

#include <algorithm>

#include <fcntl.h>
#include <unistd.h>

namespace pelorin {

std::optional<FileIdentity> IdentityOfFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    FileIdentity id;
    const bool known = IdentityOfDescriptor(fd, id);
    ::close(fd);
    return known ? std::optional<FileIdentity>(id) : std::nullopt;
}

void WatchInputs(ExploreWindow& window, std::vector<std::string> paths,
                 std::vector<std::optional<FileIdentity>> identities, std::function<void()> reopen) {
    window.setInputsCheck(
        [paths = std::move(paths), identities = std::move(identities)] {
            for (std::size_t i = 0; i < paths.size(); ++i)
                if (IdentityOfFile(paths[i]) != identities[i]) return true;
            return false;
        },
        std::move(reopen));
}

ExploreWindow* WindowOnData(std::shared_ptr<const ExploreData> data, ColorMap classes,
                            ExploreWindow::ApplyToMain apply, QWidget* parent) {
    std::vector<std::unique_ptr<MapSource>> sets;
    sets.push_back(SetMapSource(data, 1));
    std::unique_ptr<MapSource> difference;
    if (data->twoSets()) {
        sets.push_back(SetMapSource(data, 2));
        difference = DifferenceMapSource(data);
    }
    return new ExploreWindow(std::move(sets), std::move(difference), std::move(classes), std::move(apply), parent);
}

bool MainWindowReads(const std::vector<std::string>& paths) {
    return std::all_of(paths.begin(), paths.end(), [](const std::string& path) {
        try {
            return DetectSourceFormat(path) == SourceFormat::PelorinText;
        } catch (const PelorinError&) {
            return true;
        }
    });
}

ExploreWindow* OpenExploreOnFiles(const std::vector<std::string>& paths, const SourceOptions& options,
                                  ExploreWindow::ApplyToMain apply, QWidget* parent, std::function<void()> reopen) {
    // The scan's settings as a new main window has them.
    const auto settings = std::make_unique<ProgramState>();
    const SourceList sources = OpenSources(paths, options, *settings);
    auto data = std::make_shared<const ExploreData>(sources.exploreData());
    std::unique_ptr<ExploreWindow> owned(WindowOnData(data, ColorMap(), apply, parent));
    ExploreWindow* window = owned.get();
    window->setDataFiles(paths, options);
    window->setClimatePeriods(ReadClimateRecords(ClimFileNameFor(paths.front())));
    // Each file as its reader's own descriptor saw it: a change while the
    // files were read counts too.
    std::vector<std::string> watched;
    std::vector<std::optional<FileIdentity>> identities;
    for (const DataSource& source : sources.sources()) {
        if (source.path.empty()) continue;
        watched.push_back(source.path);
        identities.emplace_back(source.identity);
    }
    if (!reopen)
        reopen = [window, paths, options, apply] {
            QMetaObject::invokeMethod(
                window, [window, paths, options, apply] { window->openFiles(paths, options, apply); },
                Qt::QueuedConnection);
        };
    WatchInputs(*window, std::move(watched), std::move(identities), std::move(reopen));
    return owned.release();
}

void ExploreWindow::setDataFiles(std::vector<std::string> paths, SourceOptions options) {
    dataFiles_ = std::move(paths);
    sourceOptions_ = std::move(options);
}

ExploreWindow* ExploreWindow::openFiles(const std::vector<std::string>& paths, const SourceOptions& options,
                                        ApplyToMain apply) {
    ExploreWindow* next = nullptr;
    if (!guarded([&] { next = OpenExploreOnFiles(paths, options, std::move(apply), parentWidget()); })) return nullptr;
    next->messages_ = messages_;
    next->ask_ = ask_;
    next->setGeometry(geometry());
    if (isVisible()) {
        next->show();
        next->raise();
        next->activateWindow();
    }
    close();
    return next;
}

}  // namespace pelorin
