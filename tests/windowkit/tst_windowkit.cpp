/*
 * Checks the two window helpers that give a plain result: RunHandler must turn what the work
 * throws into one shown text and a false return, and QtFileFilter must rewrite piped pairs into
 * Qt's form. Qt Test calls each _data slot first to fill a table, then runs the slot of the same
 * base name once per row.
 */
#include "windowkit/WindowKit.h"

#include "core/PelorinError.h"

#include <QtTest>

#include <new>
#include <stdexcept>

using namespace pelorin;

class TestWindowKit : public QObject {
    Q_OBJECT

private slots:
    // Each row: what the handler's work throws and what the user reads. The
    // boundary catches every error, memory that ran out included, shows it
    // and reports the failure.
    void handlerBoundary_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("succeeded");
        QTest::newRow("nothing") << "none" << "" << true;
        QTest::newRow("bad data names file and line") << "bad" << "Invalid input: a.asg, line 3" << false;
        QTest::newRow("read error with the system's reason")
            << "io" << "Cannot read file (Input/output error): a.asg" << false;
        QTest::newRow("out of memory") << "oom" << "Out of memory" << false;
        // A standard exception from outside the program's own error class reaches the user as its
        // bare what() text, with no file or line added.
        QTest::newRow("other error") << "other" << "vector::_M_range_check" << false;
    }
    void handlerBoundary() {
        QFETCH(QString, kind);
        QFETCH(QString, shown);
        QFETCH(bool, succeeded);
        QStringList messages;
        // The null parent is harmless here because the recording callback takes the text; without
        // it a modal box would open and wait for a click.
        const bool ok = RunHandler(
            nullptr,
            [&] {
                if (kind == "bad") throw PelorinError(kInvalidInput, "a.asg", 3, PelorinError::Kind::BadData);
                if (kind == "io")
                    throw PelorinError("Cannot read file (Input/output error)", "a.asg", 0, PelorinError::Kind::Io);
                if (kind == "oom") throw std::bad_alloc();
                if (kind == "other") throw std::out_of_range("vector::_M_range_check");
            },
            [&](const std::string& text) { messages << QString::fromStdString(text); });
        QCOMPARE(ok, succeeded);
        // An empty `shown` stands for no message at all, not for one empty message; comparing
        // whole lists also catches an error reported twice.
        QCOMPARE(messages, shown.isEmpty() ? QStringList{} : QStringList{shown});
    }

    void fileFilter_data() {
        QTest::addColumn<QString>("pairs");
        QTest::addColumn<QString>("filter");
        QTest::newRow("patterns already in the description")
            << "Kiv graphs legend (*.leg)|*.leg|alle files (*.*)|*.*"
            << "Kiv graphs legend (*.leg);;alle files (*.*)";
        // The description lacks "(*.leg *.txt)", so the list is appended to it.
        QTest::newRow("patterns added, ';' becomes a blank") << "Legends|*.leg;*.txt" << "Legends (*.leg *.txt)";
    }
    void fileFilter() {
        QFETCH(QString, pairs);
        QFETCH(QString, filter);
        QCOMPARE(QtFileFilter(pairs.toStdString()), filter);
    }
};

QTEST_MAIN(TestWindowKit)
#include "tst_windowkit.moc"
