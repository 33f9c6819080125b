#pragma once

// Picture checks of the render tests.

#include "tests/support/TestSupport.h"

#include <QString>

#include <algorithm>
#include <climits>
#include <string>

namespace pelorin::test {

// The first pixel where two canvases differ, as text; empty when equal.
inline QString FirstDifference(const Canvas& got, const Canvas& want) {
    if (got.width() != want.width() || got.height() != want.height()) return QStringLiteral("sizes differ");
    for (int y = 0; y < got.height(); ++y)
        for (int x = 0; x < got.width(); ++x)
            if (got.pixel(x, y) != want.pixel(x, y))
                return QStringLiteral("(%1, %2): got %3, want %4")
                    .arg(x).arg(y)
                    .arg(got.pixel(x, y), 6, 16, QChar('0'))
                    .arg(want.pixel(x, y), 6, 16, QChar('0'));
    return {};
}

// True when the text box at (x, y) on `c` shows exactly `text` on white, as
// far down as row yEnd (exclusive), and the text has ink there.
inline bool ShowsText(const Canvas& c, int x, int y, const std::string& text, int yEnd = INT_MAX) {
    Canvas ref(c.width(), c.height());
    ref.setBrushColor(clWhite);
    ref.textOut(x, y, text);
    const int w = ref.textWidth(text), h = ref.textHeight();
    bool ink = false;
    for (int yy = std::max(y, 0); yy < std::min({y + h, yEnd, c.height()}); ++yy)
        for (int xx = std::max(x, 0); xx < std::min(x + w, c.width()); ++xx) {
            if (c.pixel(xx, yy) != ref.pixel(xx, yy)) return false;
            ink = ink || ref.pixel(xx, yy) == clBlack;
        }
    return ink;
}

}  // namespace pelorin::test
