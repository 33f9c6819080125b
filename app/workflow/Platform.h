#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace pelorin {

// What the actions need from the window system. The main window implements it
// with real dialogs; tests and the headless renderer answer it themselves.
class Platform {
public:
    virtual ~Platform() = default;

    // The data-file open dialog with this title; nothing when cancelled.
    virtual std::optional<std::string> askDataFile(const std::string& title) = 0;
    // The legend editor, modal; returns when it is closed: true when its
    // "Ready" accepted a legend, false when it was closed any other way.
    virtual bool showLegendEditor() = 0;
    // The special-effects window, modal, for one graph or (`twoGraphs`) a
    // comparison.
    virtual void showSpecialEffects(bool twoGraphs) = 0;
    // A modal message box with an OK button.
    virtual void showMessage(const std::string& text) = 0;

    // Show the view model on screen now (the immediate repaints of the
    // drawing actions).
    virtual void repaintNow() {}
    // Let pending window events run (the animation's frames).
    virtual void processEvents() {}
    virtual void sleepMs(int /*ms*/) {}
    // The animation shows a new frame: the profile of the data row of
    // `year` (years BP) is on its pictures now.
    virtual void animationFrameShown(std::int64_t /*year*/) {}
};

// A window system with nobody at it: every dialog is cancelled or closed at
// once and no message is shown (benchmarks, fuzzing).
class SilentPlatform : public Platform {
public:
    std::optional<std::string> askDataFile(const std::string&) override { return std::nullopt; }
    bool showLegendEditor() override { return false; }
    void showSpecialEffects(bool) override {}
    void showMessage(const std::string&) override {}
};

}  // namespace pelorin
