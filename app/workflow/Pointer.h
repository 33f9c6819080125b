#pragma once

#include "app/workflow/MainView.h"
#include "core/ProgramState.h"

#include <optional>
#include <string>

namespace pelorin {

enum class ReadoutPicture { Big, Image1, Image2 };

// The pointer read-out at picture pixel (ix, iy) of `picture`: the new caption
// of lblPos ("YearBP=...; Depth=...; Value=...", or empty outside the data
// window), or nothing when the caption stays as it is (the picture does not
// belong to the number of graphs chosen).
std::optional<std::string> PointerReadout(const ProgramState& state, const MainView& view,
                                          ReadoutPicture picture, int ix, int iy);

// The picture a mouse move came from. imgANIM and imgANIM1 share imgBIG's
// handler: they report the single-view graph at the same window position.
enum class PointerSource { imgBIG, Image1, Image2, imgANIM, imgANIM1 };

// PointerReadout for a pointer at (x, y) relative to the picture `source`:
// what the window shows under the mouse.
std::optional<std::string> PointerReadoutAt(const ProgramState& state, const MainView& view,
                                            PointerSource source, int x, int y);

}  // namespace pelorin
