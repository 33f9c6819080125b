#pragma once

// Helpers the tests of several areas share: files in temporary folders, a
// Platform that a test scripts, fresh state and view models, picture checks.

#include "Canvas.h"
#include "MainView.h"
#include "Platform.h"
#include "ProgramState.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pelorin::test {

// The state and the view model are large; tests keep them on the heap.
inline std::unique_ptr<ProgramState> NewState() { return std::make_unique<ProgramState>(); }
inline std::unique_ptr<MainView> NewView() { return std::make_unique<MainView>(); }

// The whole file; empty when it cannot be read.
inline QByteArray ReadAll(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}
inline QByteArray ReadAll(const std::string& path) { return ReadAll(QString::fromStdString(path)); }

// Replaces the file's contents; a file that cannot be written fails the test.
inline void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    f.write(bytes);
}
inline void WriteAll(const std::string& path, const QByteArray& bytes) {
    WriteAll(QString::fromStdString(path), bytes);
}

// A file name in `dir`, as the program's functions take it.
inline std::string PathIn(const QTemporaryDir& dir, const QString& name) {
    return QFile::encodeName(dir.filePath(name)).toStdString();
}

// Writes `name` in `dir` and returns its path. Used where the path is needed
// at once, so a file that cannot be written ends the run.
inline std::string WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& text) {
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) qFatal("cannot write %s", qPrintable(path));
    f.write(text);
    return PathIn(dir, name);
}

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

inline bool AllWhite(const Canvas& c) {
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x)
            if (c.pixel(x, y) != clWhite) return false;
    return true;
}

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
    void showLegendEditor() override { Count(legendEditorRuns, onLegendEditor); }
    void showSpecialEffects() override { Count(specialEffectsRuns, onSpecialEffects); }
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
