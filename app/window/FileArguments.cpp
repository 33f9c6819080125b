/*
 * Sorts the command line into options and data files, then opens those files. DataFileArguments
 * checks only the form and number of the arguments; whether a file can be read shows up in
 * OpenStartFiles, which picks either the main window or a separate Explore window.
 */
#include "app/window/FileArguments.h"

#include "app/window/MainWindow.h"
#include "explore/window/ExploreFiles.h"
#include "picture/QtText.h"

#include <string>
#include <vector>

namespace pelorin {

std::optional<QStringList> DataFileArguments(const QStringList& arguments, QString& error, bool* explore) {
    QStringList files;
    bool options = true;
    bool exploreAsked = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (options && argument == QLatin1String("--")) {
            options = false;
        } else if (options && explore && argument == QLatin1String("--explore")) {
            exploreAsked = true;
        } else if (options && argument.startsWith(QLatin1Char('-')) && argument.size() > 1) {
            error = QStringLiteral("unknown option %1").arg(argument);
            return std::nullopt;
        } else {
            // A lone "-" lands here as a file name, and so does everything after "--", such as
            // "-a" in "-- -a".
            files << argument;
        }
    }
    if (files.size() > 2) {
        error = QStringLiteral("at most two data files (a comparison), %1 given").arg(files.size());
        return std::nullopt;
    }
    if (exploreAsked && files.isEmpty()) {
        error = QStringLiteral("--explore needs one data file, or two for a comparison");
        return std::nullopt;
    }
    // Reached only when the arguments are accepted; after an error the caller's flag keeps its old
    // value.
    if (explore) *explore = exploreAsked;
    return files;
}

ExploreWindow* OpenStartFiles(TfrmPelorin& window, const QStringList& files, bool explore) {
    std::vector<std::string> paths;
    for (const QString& file : files) paths.push_back(ToFileName(file));
    if (explore && !MainWindowReads(paths)) {
        // The main window's pictures are drawn from its own layouts only.
        ExploreWindow* exploring = OpenExploreOnFiles(paths, {}, {}, &window);
        exploring->show();
        exploring->raise();
        exploring->activateWindow();
        return exploring;
    }
    // Before the first activation, whose batch run then wins over the files.
    if (!files.isEmpty()) window.openDataFiles(files);
    // This has to follow openDataFiles, since exploreData works on the files already loaded in the
    // window.
    if (explore) window.exploreData();
    return nullptr;
}

}  // namespace pelorin
