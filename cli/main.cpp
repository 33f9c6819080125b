#include "app/workflow/ProgramStart.h"
#include "cli/InterruptCleanup.h"
#include "cli/RenderCommand.h"

#include <QGuiApplication>

#include <iostream>

int main(int argc, char* argv[]) {
    // The arguments are the command's own: Qt sees none of them, so an
    // argument such as "-platform" cannot bring a display back.
    QStringList arguments;
    for (int i = 1; i < argc; ++i) arguments << pelorin::ArgumentFromBytes(argv[i]);

    // Runs on machines without a display; the pictures need fonts, hence a
    // QGuiApplication on the offscreen platform.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    pelorin::PreparePrivateRuntimeFolder();
    int qtArgc = 1;
    QGuiApplication app(qtArgc, argv);

    // An interrupted video leaves no temporary file behind.
    pelorin::InstallInterruptCleanup();
    return pelorin::RenderMain(arguments, std::cout, std::cerr);
}
