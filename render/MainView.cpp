/*
 * Erases the seven pictures of the main window in one loop, filling three of them with a fixed
 * 1000 by 550 rectangle and the others by their own canvas size.
 */
#include "MainView.h"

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
        c.rectangle(0, 0, bigSize ? 1000 : c.width(), bigSize ? 550 : c.height());
    }
}

}  // namespace pelorin
