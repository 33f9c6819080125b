#pragma once

#include "app/workflow/MainView.h"
#include "app/workflow/Platform.h"
#include "core/ProgramState.h"

#include <string>
#include <vector>

namespace pelorin {

// Files handed over by the desktop (command-line arguments, a drop on the
// window): one file chooses one graph, two a comparison, and the files are
// selected as if picked in the open dialog, through the same click actions.
// A path that is not an existing regular file is refused before anything
// changes. Relative paths are taken from the current folder.
void Do_OpenDataFiles(ProgramState& state, MainView& view, Platform& platform, const std::vector<std::string>& paths);

}  // namespace pelorin
