#include "app/window/FileArguments.h"
#include "app/window/MainWindow.h"
#include "app/workflow/ProgramStart.h"
#include "core/PelorinError.h"

#include <QApplication>
#include <QHashSeed>

#include <cstdio>
#include <iostream>
#include <new>

int main(int argc, char* argv[]) {
    // Qt's PDF and SVG writers order what they write by hash tables; with the
    // per-process random seed the same figure came out in other bytes on
    // each run, so a remade figure could not equal its original.
    QHashSeed::setDeterministicGlobalSeed();
    if (const auto exitStatus = pelorin::AnswerViewerInfoOption(argc, argv, std::cout)) return *exitStatus;
    pelorin::PreparePrivateRuntimeFolder();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pelorin"));
    QString error;
    bool explore = false;
    const std::optional<QStringList> files = pelorin::DataFileArguments(QApplication::arguments(), error, &explore);
    if (!files) {
        std::fprintf(stderr, "pelorin: %s\nusage: pelorin [--explore] [DATA1 [DATA2] | SESSION.pelorin]\n", qPrintable(error));
        return 2;
    }
    pelorin::TfrmPelorin window;
    window.show();
    // Before the first activation, whose batch run then wins over the files.
    // --explore SESSION.pelorin: the session's files and view, not a data file.
    const bool session = explore && files->size() == 1 && files->front().endsWith(QStringLiteral(".pelorin"));
    try {
        if (session)
            window.openExploreSession(files->front());
        else
            pelorin::OpenStartFiles(window, *files, explore);
    } catch (const pelorin::PelorinError& e) {
        std::fprintf(stderr, "pelorin: %s\n", e.what());
        return 2;
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "pelorin: Out of memory reading the data files\n");
        return 1;
    }
    // The first activation runs a batch file; ask for it even where no window
    // manager hands out the focus.
    window.activateWindow();
    return QApplication::exec();
}
