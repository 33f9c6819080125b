#pragma once

// The Explore window of data files opened as the main window opens them
// after their scan, and the command's output for the same files, so tests
// can hold the window's tables against the command's.

#include "explore/window/ExploreWindow.h"

#include "app/workflow/MainView.h"
#include "cli/RenderCommand.h"
#include "tests/cli/RenderProcess.h"
#include "tests/support/TestSupport.h"

#include <QTest>

#include <functional>
#include <memory>

namespace pelorin::test {

// After `change`, when given, as the other windows change the state.
inline std::unique_ptr<ExploreWindow> OpenFiles(const QStringList& files,
                                                const std::function<void(ProgramState&)>& change = {}) {
    const ParsedArguments parsed = ParseRenderArguments(files);
    if (!parsed.options) return nullptr;
    auto state = NewState();
    MainView view;
    LoadQueryData(*parsed.options, *state, view);
    if (change) change(*state);
    std::unique_ptr<ExploreWindow> w(OpenExploreWindow(*state, files.size() > 1, {}));
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    w->resize(1000, 800);
    w->show();
    if (!QTest::qWaitForWindowExposed(w.get())) return nullptr;
    return w;
}

// What the command prints on success; the exit code and message otherwise.
inline QByteArray CommandOutput(const QStringList& args) {
    const RenderRun run = RunRenderInProcess(args);
    if (run.exitCode != 0) return "exit " + QByteArray::number(run.exitCode) + ": " + run.err.toUtf8();
    return (run.lines.join(u'\n') + u'\n').toUtf8();
}

}  // namespace pelorin::test
