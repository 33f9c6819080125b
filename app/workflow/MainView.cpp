/*
 * Whitens the pictures and keeps the view's run flags. A RunningAction counts itself in when built
 * and out when destroyed, so actionDepth comes back down after an exception too.
 */
#include "app/workflow/MainView.h"

namespace pelorin {

void ClearImages(MainView& view) {
    // imgBIG's size also covers the smaller animation pictures whole.
    Picture* pictures[] = {&view.imgBIG, &view.imgANIM, &view.imgANIM1, &view.Image1,
                           &view.Image2, &view.Image3, &view.Image4};
    for (Picture* p : pictures) {
        Canvas& c = p->canvas;
        c.setPenColor(clWhite);
        c.setBrushColor(clWhite);
        const bool bigSize = p == &view.imgBIG || p == &view.imgANIM || p == &view.imgANIM1;
        c.rectangle(0, 0, bigSize ? view.imgBIG.canvas.width() : c.width(), bigSize ? view.imgBIG.canvas.height() : c.height());
    }
}

RunningAction::RunningAction(MainView& view, Kind kind) : view_(view) {
    ++view_.actionDepth;
    // Only the run that finds animating false owns the flags: an animation started inside another
    // clears no stop request and leaves animating true at its end.
    if (kind == Animation && !view_.animating) {
        outerAnimation_ = true;
        view_.stopRequested = false;
        view_.animating = true;
    }
}

RunningAction::~RunningAction() {
    --view_.actionDepth;
    if (outerAnimation_) view_.animating = false;
}

}  // namespace pelorin
