/*
 * Runs the context menu of one shown picture and carries out the choice. Saving and copying are
 * finished before the call returns, while a wish to explore is only handed back as the result. A
 * save takes one of two paths by the name's ending: PNG and BMP write the raster, and PDF and SVG
 * go through FigureOf, which needs the program state and the view as well as the canvas.
 */
#include "app/window/PictureMenu.h"

#include "app/workflow/Figures.h"
#include "export/Export.h"
#include "picture/QtText.h"

#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>

namespace pelorin {

namespace {

void SavePictureAs(QWidget* parent, const ProgramState& state, MainView& view, const Picture& picture) {
    const QString folder = FromFileName(view.pictureMenuFolder.empty() ? view.initialFolder : view.pictureMenuFolder);
    const QString png = QStringLiteral("PNG picture (*.png)"), pdf = QStringLiteral("PDF figure (*.pdf)"),
                  svg = QStringLiteral("SVG figure (*.svg)"), bmp = QStringLiteral("BMP picture (*.bmp)");
    QString filter = png;
    QString path = QFileDialog::getSaveFileName(parent, QStringLiteral("Save picture as"), folder,
                                                QStringList{png, pdf, svg, bmp}.join(QStringLiteral(";;")), &filter);
    if (path.isEmpty()) return;
    // Stored only once a name was chosen, so a cancelled dialog leaves the remembered folder as it
    // was.
    view.pictureMenuFolder = ToFileName(QFileInfo(path).absolutePath());

    // The name's ending decides; a name without one takes the chosen filter's.
    QString suffix = QFileInfo(path).suffix().toLower();
    // An ending outside these four counts as part of the name: plot.v2 under the PNG filter
    // becomes plot.v2.png. Plot.BMP keeps its name, since only the lowercased copy is compared.
    if (suffix != u"png" && suffix != u"pdf" && suffix != u"svg" && suffix != u"bmp") {
        suffix = filter == pdf ? QStringLiteral("pdf") : filter == svg ? QStringLiteral("svg")
                 : filter == bmp ? QStringLiteral("bmp") : QStringLiteral("png");
        path += u'.' + suffix;
    }
    const std::string file = ToFileName(path);
    if (suffix == u"png" || suffix == u"bmp") {
        SavePicture(picture.canvas, file, suffix == u"png" ? ImageFormat::Png : ImageFormat::Bmp);
    } else {
        const Canvas& c = picture.canvas;
        WriteFigure({FigureOf(state, view, picture)}, QSize(c.width(), c.height()), file,
                    suffix == u"pdf" ? FigureFormat::Pdf : FigureFormat::Svg);
    }
}

}  // namespace

bool ShowPictureMenu(QWidget* parent, const ProgramState& state, MainView& view, const Picture& picture,
                     QPoint globalPos, bool canExplore) {
    QMenu menu(parent);
    menu.setObjectName(QStringLiteral("pictureMenu"));
    QAction* save = menu.addAction(QStringLiteral("Save picture as…"));
    QAction* copy = menu.addAction(QStringLiteral("Copy picture"));
    menu.addSeparator();
    QAction* exploreAction = menu.addAction(QStringLiteral("Explore…"));
    exploreAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    exploreAction->setEnabled(canExplore);
    // A menu closed without a choice gives a null action, which matches none of the three, so
    // nothing is done and the result is false.
    QAction* chosen = menu.exec(globalPos);
    if (chosen == exploreAction) return true;
    if (chosen == save)
        SavePictureAs(parent, state, view, picture);
    else if (chosen == copy)
        QGuiApplication::clipboard()->setImage(picture.canvas.image());
    return false;
}

}  // namespace pelorin
