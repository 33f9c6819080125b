#pragma once

#include "app/workflow/MainView.h"
#include "core/ProgramState.h"

#include <QPoint>

#include <functional>

class QWidget;

namespace pelorin {

// The context menu of a shown picture: "Save picture as…" (PNG and BMP as
// the screen shows it, PDF and SVG as figures), "Copy picture" and
// "Explore…" (enabled with `canExplore`). The save dialog starts in the
// folder it was last used in (view.pictureMenuFolder). A picture that cannot
// be saved throws PelorinError: the caller's handler boundary shows it.
// Returns true when "Explore…" was chosen; the caller opens the window.
bool ShowPictureMenu(QWidget* parent, const ProgramState& state, MainView& view, const Picture& picture,
                     QPoint globalPos, bool canExplore);

}  // namespace pelorin
