/*
 * Turns a mouse position over a picture into the caption for the data under it. PointerReadoutAt
 * shifts the position where the source shares another picture's graph, and PointerReadout then
 * picks the canvas, column thickness and value range that ReadoutCaption works from. The view is
 * only read; showing the caption is left to the caller.
 */
#include "app/workflow/Pointer.h"

#include "render/Readout.h"

namespace pelorin {

std::optional<std::string> PointerReadout(const ProgramState& state, const MainView& view,
                                          ReadoutPicture picture, int ix, int iy) {
    const Picture* pic = &view.imgBIG;
    int wantedIndex = 0;
    double min = state.MinValue, max = state.MaxValue;
    if (picture == ReadoutPicture::Image1) {
        pic = &view.Image1;
        wantedIndex = 1;
    } else if (picture == ReadoutPicture::Image2) {
        pic = &view.Image2;
        wantedIndex = 1;
        min = state.MinValue2;
        max = state.MaxValue2;
    }
    // With itemIndex -1 neither wanted index matches, so before a choice is made no picture
    // changes the caption.
    if (view.itemIndex != wantedIndex) return std::nullopt;
    return ReadoutCaption(state, pic->canvas, pic->colSize, min, max, ix, iy);
}

std::optional<std::string> PointerReadoutAt(const ProgramState& state, const MainView& view,
                                            PointerSource source, int x, int y) {
    // The animation pictures lie over imgBIG's area and report the single
    // view at the same window position.
    auto overBig = [&](const Picture& from) {
        // With the default places, x = 10 on imgANIM becomes 10 + 60 - 32 = 38 on imgBIG; y stays,
        // as both tops are 181.
        return PointerReadout(state, view, ReadoutPicture::Big, x + from.left - view.imgBIG.left,
                              y + from.top - view.imgBIG.top);
    };
    switch (source) {
    case PointerSource::Image1: return PointerReadout(state, view, ReadoutPicture::Image1, x, y);
    case PointerSource::Image2: return PointerReadout(state, view, ReadoutPicture::Image2, x, y);
    case PointerSource::imgBIG: return PointerReadout(state, view, ReadoutPicture::Big, x, y);
    case PointerSource::imgANIM: return overBig(view.imgANIM);
    case PointerSource::imgANIM1: return overBig(view.imgANIM1);
    }
    return std::nullopt;
}

}  // namespace pelorin
