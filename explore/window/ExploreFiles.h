#pragma once

#include "core/FileIdentity.h"
#include "explore/window/ExploreWindow.h"
#include "sources/DataSource.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pelorin {

// The Explore window on one or two data files of any format the source list
// reads (the program's own layouts, NetCDF, CSV/TSV), read through
// OpenSources with `options`. The window checks the files' identities as
// their readers saw them and calls `reopen` when the user asks to read them
// again; without `reopen` a new window on the same files takes its place.
// Throws PelorinError naming the file and what is wrong with it.
ExploreWindow* OpenExploreOnFiles(const std::vector<std::string>& paths, const SourceOptions& options,
                                  ExploreWindow::ApplyToMain apply, QWidget* parent = nullptr,
                                  std::function<void()> reopen = {});

// Whether the main window reads every one of these files itself (the
// program's own layouts). A file whose format cannot be told counts as the
// main window's: its scan says what is wrong with it.
bool MainWindowReads(const std::vector<std::string>& paths);

// The window on data read already: a map of each set and, with two, of
// their difference.
ExploreWindow* WindowOnData(std::shared_ptr<const ExploreData> data, ColorMap classes,
                            ExploreWindow::ApplyToMain apply, QWidget* parent);

// The identity of the file a path names now; nothing when it cannot be opened.
std::optional<FileIdentity> IdentityOfFile(const std::string& path);

// Lets the window tell whether the files changed since they had
// `identities`, and read them again by `reopen`.
void WatchInputs(ExploreWindow& window, std::vector<std::string> paths,
                 std::vector<std::optional<FileIdentity>> identities, std::function<void()> reopen);

// The arguments of the pelorin-render command that writes the same file as
// the window's "Export data..." to `path`: --export, the time and depth
// windows, the readers' options and the data files.
std::vector<std::string> ExportCommand(const std::string& path, const ViewWindow& window,
                                       const std::vector<std::string>& files, const SourceOptions& options);

}  // namespace pelorin
