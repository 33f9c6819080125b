#pragma once

#include "app/workflow/MainView.h"
#include "core/ProgramState.h"

#include <QPoint>

class QWidget;

namespace pelorin {

// The context menu of a shown picture: "Save picture as…" (PNG and BMP as
// the screen shows it, PDF and SVG as figures) and "Copy picture". The save
// dialog starts in the folder it was last used in (view.pictureMenuFolder).
// A picture that cannot be saved throws PelorinError: the caller's handler
// boundary shows it.
void ShowPictureMenu(QWidget* parent, const ProgramState& state, MainView& view, const Picture& picture,
                     QPoint globalPos);

}  // namespace pelorin
