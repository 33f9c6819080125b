#include "app/window/MainWindow.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pelorin"));
    pelorin::TfrmPelorin window;
    window.show();
    // The first activation runs a batch file; ask for it even where no window
    // manager hands out the focus.
    window.activateWindow();
    return QApplication::exec();
}
