#pragma once

#include "Canvas.h"
#include "Platform.h"
#include "ProgramState.h"

#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pelorin::test {

inline std::string WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& text) {
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(path));
    f.write(text);
    return path.toStdString();
}

inline std::unique_ptr<ProgramState> NewState() { return std::make_unique<ProgramState>(); }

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

inline bool AllWhite(const Canvas& c) {
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x)
            if (c.pixel(x, y) != clWhite) return false;
    return true;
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

// Answers no dialog; records the immediate repaints.
class FakePlatform : public Platform {
public:
    std::optional<std::string> askDataFile(const std::string&) override { return std::nullopt; }
    void showLegendEditor() override {}
    void showSpecialEffects() override {}
    void showMessage(const std::string& text) override { messages.push_back(text); }
    void repaintNow() override {
        ++repaints;
        if (onRepaint) onRepaint();
    }

    int repaints = 0;
    std::vector<std::string> messages;
    std::function<void()> onRepaint;
};

}  // namespace pelorin::test
