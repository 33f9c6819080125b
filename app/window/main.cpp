#include "app/window/MainWindow.h"
#include "app/workflow/ProgramStart.h"

#include <QApplication>

#include <iostream>

int main(int argc, char* argv[]) {
    if (const auto exitStatus = pelorin::AnswerViewerInfoOption(argc, argv, std::cout)) return *exitStatus;
    pelorin::PreparePrivateRuntimeFolder();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pelorin"));
    pelorin::TfrmPelorin window;
    window.show();
    // The first activation runs a batch file; ask for it even where no window
    // manager hands out the focus.
    window.activateWindow();
    return QApplication::exec();
}
