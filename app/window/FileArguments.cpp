#include "app/window/FileArguments.h"

namespace pelorin {

std::optional<QStringList> DataFileArguments(const QStringList& arguments, QString& error) {
    QStringList files;
    bool options = true;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (options && argument == QLatin1String("--")) {
            options = false;
        } else if (options && argument.startsWith(QLatin1Char('-')) && argument.size() > 1) {
            error = QStringLiteral("unknown option %1").arg(argument);
            return std::nullopt;
        } else {
            files << argument;
        }
    }
    if (files.size() > 2) {
        error = QStringLiteral("at most two data files (a comparison), %1 given").arg(files.size());
        return std::nullopt;
    }
    return files;
}

}  // namespace pelorin
