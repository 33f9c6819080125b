#include "app/workflow/ProgramStart.h"
#include "cli/InterruptCleanup.h"
#include "cli/DataViews.h"
#include "cli/RenderCommand.h"
#include "core/PelorinError.h"

#include <QGuiApplication>
#include <QHashSeed>

#include <iostream>
#include <memory>

int main(int argc, char* argv[]) {
    // Qt's PDF and SVG writers order what they write by hash tables; with the
    // per-process random seed the same figure came out in other bytes on
    // each run, so a remade figure could not equal its original.
    QHashSeed::setDeterministicGlobalSeed();
    // The arguments are the command's own: Qt sees none of them, so an
    // argument such as "-platform" cannot bring a display back.
    QStringList arguments;
    for (int i = 1; i < argc; ++i) arguments << pelorin::ArgumentFromBytes(argv[i]);

    // The arguments are read once, before any application object; what they
    // ask for chooses it.
    std::unique_ptr<QGuiApplication> app;
    int qtArgc = 1;
    const auto startApplication = [&](const pelorin::RenderOptions& options) {
        // Runs on machines without a display; the pictures need fonts, hence
        // a QGuiApplication on the offscreen platform.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        pelorin::PreparePrivateRuntimeFolder();
        if (pelorin::NeedsWidgets(options)) {
            // The widgets come with the data views module; without it the
            // run reports the module missing.
            try {
                app.reset(pelorin::DataViews().makeApplication(qtArgc, argv));
            } catch (const pelorin::PelorinError&) {
            }
        }
        if (!app) app = std::make_unique<QGuiApplication>(qtArgc, argv);
        // An interrupted video leaves no temporary file behind.
        pelorin::InstallInterruptCleanup();
    };
    return pelorin::RenderMain(arguments, std::cout, std::cerr, {}, startApplication);
}
