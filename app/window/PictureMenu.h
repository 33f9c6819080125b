#pragma once

#include "app/workflow/MainView.h"
#include "core/ProgramState.h"

#include <QPoint>

#include <functional>

class QWidget;

namespace pelorin {

// The context menu of a shown picture: "Save picture as…" (PNG and BMP as
// the screen shows it, PDF and SVG as figures), "Copy picture" and
// "Explore…", which runs `explore` (disabled without one). The save dialog
// starts in the folder it was last used in.
void ShowPictureMenu(QWidget* parent, const ProgramState& state, const MainView& view, const Picture& picture,
                     QPoint globalPos, const std::function<void()>& explore = {});

}  // namespace pelorin
