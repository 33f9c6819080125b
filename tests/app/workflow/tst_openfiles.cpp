/*
 * Checks that data files handed to Do_OpenDataFiles as paths leave the program where the select
 * button and its dialog leave it. Each route works on its own Outcome, a state, a view and a
 * FakePlatform whose answers stand in for the dialog, and compare then sets the two results side
 * by side. The input files are written once into a temporary folder that the tests share. For
 * refused paths both outcomes first make the same selection, one then gets the bad list, and a
 * PelorinError must leave them equal.
 */
#include "app/workflow/OpenFiles.h"
#include "app/workflow/Workflow.h"
#include "core/PelorinError.h"
#include "tests/support/WorkflowSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace pelorin;
using namespace pelorin::test;

namespace {

// Builds a data file as text: a line with the column count and title, the row count, 50, then the
// grid. Values count up modulo 13 and are scaled, so Data(12, 30, 1) holds 0 to 12 and Data(9, 40,
// 3) holds 0 to 36 in steps of 3; the two files differ in size and range, so a mix-up shows.
QByteArray Data(int cols, int rows, int scale) {
    QByteArray text = QByteArray::number(cols) + " Nitrate (model) UNITS (mg/l)\n" + QByteArray::number(rows) + "\n50\n";
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) text += QByteArray::number(((r * cols + c) % 13) * scale) + ' ';
        text += '\n';
    }
    return text;
}

// What a selection leaves behind that the user or the next click sees.
struct Outcome {
    std::unique_ptr<ProgramState> state = NewState();
    std::unique_ptr<MainView> view = NewView();
    FakePlatform platform;

    // A failed QCOMPARE returns from this function only: the test is marked as failed, but the
    // caller goes on with its next line.
    void compare(const Outcome& other) const {
        QCOMPARE(state->DataFileName1, other.state->DataFileName1);
        QCOMPARE(state->DataFileName2, other.state->DataFileName2);
        QCOMPARE(state->ClimFileName, other.state->ClimFileName);
        QCOMPARE(state->NGraphs, other.state->NGraphs);
        QCOMPARE(state->MaxNoCols, other.state->MaxNoCols);
        QCOMPARE(state->TotalRows, other.state->TotalRows);
        QCOMPARE(state->MaxNoRows, other.state->MaxNoRows);
        QCOMPARE(state->MinValue, other.state->MinValue);
        QCOMPARE(state->MaxValue, other.state->MaxValue);
        QCOMPARE(state->MinValue2, other.state->MinValue2);
        QCOMPARE(state->MaxValue2, other.state->MaxValue2);
        QCOMPARE(state->ColSize, other.state->ColSize);
        QCOMPARE(view->itemIndex, other.view->itemIndex);
        QCOMPARE(view->Label1, other.view->Label1);
        QCOMPARE(view->Label2, other.view->Label2);
        const EnabledControls& a = view->enabled;
        const EnabledControls& b = other.view->enabled;
        QCOMPARE(a.bttnSelectFiles, b.bttnSelectFiles);
        QCOMPARE(a.bttnDefineLegend, b.bttnDefineLegend);
        QCOMPARE(a.bttnContLeg, b.bttnContLeg);
        QCOMPARE(a.bttnShowGraphs, b.bttnShowGraphs);
        QCOMPARE(a.bttnShowAnim, b.bttnShowAnim);
        QCOMPARE(a.btbttnSavePics, b.btbttnSavePics);
        QCOMPARE(a.edtImageID, b.edtImageID);
        QCOMPARE(a.bttnSpecs, b.bttnSpecs);
    }
};

}  // namespace

class TestOpenFiles : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    std::string first, second;

private slots:
    void initTestCase() {
        QVERIFY(dir.isValid());
        first = WriteFile(dir, QStringLiteral("first.asg"), Data(12, 30, 1));
        second = WriteFile(dir, QStringLiteral("second.kvr"), Data(9, 40, 3));
        WriteFile(dir, QStringLiteral("Climate.txt"), "0 100 Warm\n");
        // A folder with a data file's ending, to be refused for what it is; it also serves as the
        // current folder for the relative paths.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder.asg")));
    }

    void sameAsTheDialog_data() {
        QTest::addColumn<int>("files");
        QTest::addColumn<bool>("relative");
        QTest::newRow("one graph") << 1 << false;
        QTest::newRow("comparison") << 2 << false;
        QTest::newRow("relative paths") << 2 << true;
    }

    // Files handed over by the desktop end where the same files picked in
    // the open dialog end: same scan, labels and buttons.
    void sameAsTheDialog() {
        QFETCH(int, files);
        QFETCH(bool, relative);

        Outcome dialog;
        // itemIndex 0 shows one graph and 1 the comparison, so the number of files less one picks
        // the view.
        dialog.view->itemIndex = files - 1;
        Do_rdgrpNoGraphsClick(*dialog.state, *dialog.view);
        dialog.platform.answers = {first, second};
        Do_bttnSelectFilesClick(*dialog.state, *dialog.view, dialog.platform);

        std::vector<std::string> paths{first, second};
        paths.resize(static_cast<std::size_t>(files));
        const QString oldCurrent = QDir::currentPath();
        if (relative) {
            // From inside folder.asg, ../first.asg leads back to the file in the shared folder.
            // compare wants the same names as the dialog's, so the relative paths must come out in
            // that form.
            QDir::setCurrent(dir.path() + QStringLiteral("/folder.asg"));
            paths = {"../first.asg", "./../second.kvr"};
        }
        // Starts on the opposite view, 1 for one file and 0 for two, so compare passes only if
        // opening the files sets itemIndex itself.
        Outcome opened;
        // A state left by an earlier selection does not leak through.
        opened.view->itemIndex = 1 - (files - 1);
        opened.view->enabled.btbttnSavePics = true;
        Do_OpenDataFiles(*opened.state, *opened.view, opened.platform, paths);
        // Restored before the checks, since a failing one returns at once and would leave later
        // tests in the wrong folder.
        QDir::setCurrent(oldCurrent);

        opened.compare(dialog);
        // compare would also pass if both routes had failed alike; these checks ask for a real
        // result.
        QVERIFY(opened.view->enabled.bttnContLeg);
        QVERIFY(opened.platform.messages.isEmpty());
        QVERIFY(!opened.state->ClimFileName.empty());
    }

    void refused_data() {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing") << QStringList{QStringLiteral("nothing.asg")} << QStringLiteral("File not found");
        QTest::newRow("folder") << QStringList{QStringLiteral("folder.asg")} << QStringLiteral("Not a regular file");
        // The first file is good here: it must not be taken over before the second has been
        // checked.
        QTest::newRow("second missing") << QStringList{QStringLiteral("first.asg"), QStringLiteral("nothing.kvr")}
                                        << QStringLiteral("File not found");
        QTest::newRow("three files") << QStringList{QStringLiteral("first.asg"), QStringLiteral("first.asg"),
                                                    QStringLiteral("first.asg")}
                                     << QStringLiteral("Open one data file");
    }

    // A refused path changes nothing, so the window stays as it was.
    void refused() {
        QFETCH(QStringList, names);
        QFETCH(QString, message);
        std::vector<std::string> paths;
        for (const QString& name : names) paths.push_back(PathIn(dir, name));

        Outcome before;
        before.view->itemIndex = 0;
        Do_rdgrpNoGraphsClick(*before.state, *before.view);
        before.platform.answers = {second};
        Do_bttnSelectFilesClick(*before.state, *before.view, before.platform);

        Outcome after;
        after.view->itemIndex = 0;
        Do_rdgrpNoGraphsClick(*after.state, *after.view);
        after.platform.answers = {second};
        Do_bttnSelectFilesClick(*after.state, *after.view, after.platform);
        try {
            Do_OpenDataFiles(*after.state, *after.view, after.platform, paths);
            QFAIL("accepted");
        } catch (const PelorinError& e) {
            QVERIFY2(QString::fromStdString(e.message()).startsWith(message), e.what());
        }
        after.compare(before);
    }
};

QTEST_GUILESS_MAIN(TestOpenFiles)
#include "tst_openfiles.moc"
