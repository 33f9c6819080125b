#pragma once

// Helpers for tests of the workflow and the windows: the view model and a
// fake window system.

#include "app/workflow/MainView.h"
#include "app/workflow/Platform.h"
#include "tests/support/TestSupport.h"

#include <QStringList>

#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pelorin::test {

// The view model is large; tests keep it on the heap.
inline std::unique_ptr<MainView> NewView() { return std::make_unique<MainView>(); }

// Every picture of the main window.
inline std::array<Picture*, 7> Pictures(MainView& view) {
    return {&view.imgBIG, &view.Image1, &view.Image2, &view.Image3, &view.Image4, &view.imgANIM, &view.imgANIM1};
}
inline std::array<const Picture*, 7> Pictures(const MainView& view) {
    return {&view.imgBIG, &view.Image1, &view.Image2, &view.Image3, &view.Image4, &view.imgANIM, &view.imgANIM1};
}

// Marks one pixel of every picture, so a test can tell whether an action
// blanked or redrew them.
constexpr int kScribbleX = 5, kScribbleY = 5;
constexpr Color kScribble = 0x123456;
inline void Scribble(MainView& view) {
    for (Picture* p : Pictures(view)) p->canvas.setPixel(kScribbleX, kScribbleY, kScribble);
}
inline bool Scribbled(const Picture& p) { return p.canvas.pixel(kScribbleX, kScribbleY) == kScribble; }


// The window system as a test plays it: the open dialog returns the queued
// answers in turn and is cancelled once they run out; every call is counted
// or recorded, and a hook lets the test act where the user or the event loop
// would. Derive from it to record more.
class FakePlatform : public Platform {
public:
    std::optional<std::string> askDataFile(const std::string& title) override {
        titles << QString::fromStdString(title);
        if (answers.empty()) return std::nullopt;
        std::optional<std::string> answer = std::move(answers.front());
        answers.pop_front();
        return answer;
    }
    bool showLegendEditor() override {
        Count(legendEditorRuns, onLegendEditor);
        return legendReady;
    }
    void showSpecialEffects(bool twoGraphs) override {
        specialEffectsTwoGraphs = twoGraphs;
        Count(specialEffectsRuns, onSpecialEffects);
    }
    void showMessage(const std::string& text) override { messages << QString::fromStdString(text); }
    void repaintNow() override { Count(repaints, onRepaint); }
    // The hook runs after the count, so it can read which round this is.
    void processEvents() override { Count(eventRounds, onProcessEvents); }
    void sleepMs(int ms) override {
        sleeps.push_back(ms);
        if (onSleep) onSleep(ms);
    }

    // The open dialogs, legend editors, special-effects windows and message
    // boxes shown so far.
    int dialogs() const {
        return int(titles.size()) + legendEditorRuns + specialEffectsRuns + int(messages.size());
    }

    std::deque<std::optional<std::string>> answers;
    QStringList titles;    // of the open dialogs asked
    QStringList messages;  // of the message boxes
    int legendEditorRuns = 0;
    bool legendReady = false;              // the legend editor's answer: closed by "Ready"
    bool specialEffectsTwoGraphs = false;  // what the last special-effects window was opened for
    int specialEffectsRuns = 0;
    int repaints = 0;
    int eventRounds = 0;
    std::vector<int> sleeps;

    std::function<void()> onLegendEditor;    // what the user does in the editor
    std::function<void()> onSpecialEffects;  // ... in the special-effects window
    std::function<void()> onRepaint;
    std::function<void()> onProcessEvents;
    std::function<void(int ms)> onSleep;

private:
    static void Count(int& calls, const std::function<void()>& hook) {
        ++calls;
        if (hook) hook();
    }
};

}  // namespace pelorin::test
