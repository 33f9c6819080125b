/*
 * Tests two things done at program start: answering an information option on the console in place
 * of opening a window, and preparing a private folder for XDG_RUNTIME_DIR. The options go through
 * Answer, which builds an argument list like main's and catches the output. The folder tests
 * change XDG_RUNTIME_DIR and TMPDIR for the whole process, so init saves both before each test and
 * cleanup puts them back after it.
 */
#include "app/workflow/ProgramStart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

using namespace pelorin;

namespace {

// args is taken by value because argv needs writable characters, and the copies outlive the call.
// The count is args.size() + 1 for the program name; the closing nullptr is not counted, as in
// main.
std::optional<int> Answer(std::vector<std::string> args, std::string& printed) {
    std::vector<char*> argv;
    static char program[] = "pelorin";
    argv.push_back(program);
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::ostringstream out;
    const auto status = AnswerViewerInfoOption(static_cast<int>(args.size()) + 1, argv.data(), out);
    printed = out.str();
    return status;
}

}  // namespace

class TestProgramStart : public QObject {
    Q_OBJECT

    QByteArray savedRuntime_, savedTmp_;

private slots:
    void init() {
        savedRuntime_ = qgetenv("XDG_RUNTIME_DIR");
        savedTmp_ = qgetenv("TMPDIR");
    }
    void cleanup() {
        for (const auto& [name, value] : {std::pair{"XDG_RUNTIME_DIR", savedRuntime_}, std::pair{"TMPDIR", savedTmp_}}) {
            // qgetenv gives a null array for an unset variable and an empty one for a variable set
            // to nothing, so isNull restores either case as it was.
            if (value.isNull())
                qunsetenv(name);
            else
                qputenv(name, value);
        }
    }

    // The viewer answers --help and --version without a window; anything
    // else (no arguments included) is left to the window.
    void viewerInfoOptions_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");  // -1: not answered
        QTest::addColumn<QString>("start");

        QTest::newRow("no arguments") << QStringList() << -1 << "";
        QTest::newRow("--version") << QStringList{"--version"} << 0 << "pelorin ";
        QTest::newRow("--help") << QStringList{"--help"} << 0 << "Usage: pelorin";
        QTest::newRow("-h after a file") << QStringList{"a.asg", "-h"} << 0 << "Usage: pelorin";
        // After -- the rest counts as file names, so --help there is not an option.
        QTest::newRow("after --") << QStringList{"--", "--help"} << -1 << "";
        QTest::newRow("a data file") << QStringList{"a.asg"} << -1 << "";
    }
    void viewerInfoOptions() {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(QString, start);
        std::vector<std::string> list;
        for (const QString& a : args) list.push_back(a.toStdString());
        std::string printed;
        const auto answered = Answer(list, printed);
        QCOMPARE(answered.value_or(-1), status);
        QVERIFY2(QString::fromStdString(printed).startsWith(start), printed.c_str());
        // Any text starts with the empty one, so the check above says nothing about unanswered
        // rows; they must print nothing at all.
        if (status < 0) QCOMPARE(printed, std::string());
        if (args == QStringList{"--version"}) QCOMPARE(printed, VersionLine("pelorin") + "\n");
    }

    // Without XDG_RUNTIME_DIR a private folder is made and named, so Qt
    // has nothing to warn about; a folder already named is kept.
    void privateRuntimeFolder() {
        QTemporaryDir tmp;
        qputenv("TMPDIR", QFile::encodeName(tmp.path()));
        qunsetenv("XDG_RUNTIME_DIR");
        PreparePrivateRuntimeFolder();
        const QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
        QCOMPARE(QFileInfo(folder).absolutePath(), tmp.path());
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(folder).constData(), &st), 0);
        QVERIFY(S_ISDIR(st.st_mode));
        QCOMPARE(st.st_mode & 0777, mode_t(0700));
        QCOMPARE(st.st_uid, ::geteuid());

        // A second start reuses it, with its permissions put right.
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0755) == 0);
        // Unset again, as a name already there would be kept and the folder's permissions left
        // alone.
        qunsetenv("XDG_RUNTIME_DIR");
        PreparePrivateRuntimeFolder();
        QCOMPARE(qEnvironmentVariable("XDG_RUNTIME_DIR"), folder);
        QCOMPARE(::stat(QFile::encodeName(folder).constData(), &st), 0);
        QCOMPARE(st.st_mode & 0777, mode_t(0700));

        qputenv("XDG_RUNTIME_DIR", "/run/user/elsewhere");
        PreparePrivateRuntimeFolder();
        QCOMPARE(qEnvironmentVariable("XDG_RUNTIME_DIR"), QStringLiteral("/run/user/elsewhere"));
    }

    // A link planted where the folder would be is not followed.
    void plantedLinkIsRefused() {
        QTemporaryDir tmp;
        // A real folder of the same user, so that the link itself is the reason to refuse.
        QTemporaryDir target;
        qputenv("TMPDIR", QFile::encodeName(tmp.path()));
        qunsetenv("XDG_RUNTIME_DIR");
        // Must be the very name the program would use; with another, a folder would be made beside
        // the link and the variable set.
        const QString planted = tmp.filePath(QStringLiteral("pelorin-runtime-%1").arg(::geteuid()));
        QVERIFY(QFile::link(target.path(), planted));
        PreparePrivateRuntimeFolder();
        QVERIFY(qEnvironmentVariable("XDG_RUNTIME_DIR").isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestProgramStart)
#include "tst_programstart.moc"
