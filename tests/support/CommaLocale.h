#pragma once

// A locale that writes decimals with a comma, made at test time: the tests
// cannot rely on one being installed. localedef builds de_DE.UTF-8 from the
// sources of Debian's "locales" package into a private folder, and LOCPATH
// points the C library there (for this process and for the commands the
// test starts).

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <memory>

namespace pelorin::test {

inline constexpr const char* kCommaLocale = "de_DE.UTF-8";

// The folder holding the locale, made once per test program; empty (and
// `why` set) when it cannot be made.
inline QString CommaLocaleFolder(QString* why = nullptr) {
    static std::unique_ptr<QTemporaryDir> folder;
    static QString failure;
    if (!folder && failure.isEmpty()) {
        auto made = std::make_unique<QTemporaryDir>();
        QProcess p;
        p.start(QStringLiteral("localedef"), {QStringLiteral("-i"), QStringLiteral("de_DE"), QStringLiteral("-f"),
                                              QStringLiteral("UTF-8"), made->filePath(QString::fromLatin1(kCommaLocale))});
        const bool ran = p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit;
        if (!ran || !QFile::exists(made->filePath(QString::fromLatin1(kCommaLocale) + "/LC_NUMERIC")))
            failure = "localedef could not make " + QString::fromLatin1(kCommaLocale) +
                      " (install Debian's \"locales\" package): " + QString::fromLocal8Bit(p.readAllStandardError());
        else
            folder = std::move(made);
    }
    if (why) *why = failure;
    return folder ? folder->path() : QString();
}

// Switches this process to the comma locale, as Qt's start-up does with the
// user's locale. False (with `why`) when the locale cannot be had or does not
// write a comma.
inline bool UseCommaLocale(QString* why) {
    const QString folder = CommaLocaleFolder(why);
    if (folder.isEmpty()) return false;
    qputenv("LOCPATH", QFile::encodeName(folder));
    if (!std::setlocale(LC_ALL, kCommaLocale)) {
        *why = QStringLiteral("setlocale refused the locale made by localedef");
        return false;
    }
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    if (std::strcmp(probe, "1,5") != 0) {
        *why = QStringLiteral("the locale writes %1, not 1,5").arg(QString::fromLatin1(probe));
        return false;
    }
    return true;
}

inline void UseCLocale() { std::setlocale(LC_ALL, "C"); }

// The environment of a command run in the comma locale.
inline QProcessEnvironment CommaLocaleEnvironment(const QString& folder) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LOCPATH"), folder);
    env.insert(QStringLiteral("LC_ALL"), QString::fromLatin1(kCommaLocale));
    env.insert(QStringLiteral("LANG"), QString::fromLatin1(kCommaLocale));
    return env;
}
inline QProcessEnvironment CLocaleEnvironment() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("LOCPATH"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    env.insert(QStringLiteral("LANG"), QStringLiteral("C"));
    return env;
}

}  // namespace pelorin::test
