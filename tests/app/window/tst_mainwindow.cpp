/*
 * Drives the real main window with mouse, key and activation events and checks controls, labels,
 * model state and saved files. TestWindow hands the dialogs to a FakePlatform: queued answers
 * replace file choices, and messages are collected instead of shown. A typical test calls
 * createWindow, then pick to choose the number of graphs and the files, then a legend, then graphs
 * or animation, as the buttons turn on in that order. Tests share one temporary folder, which init
 * empties and makes current before the window starts; cleanup deletes the window. Animation tests
 * act from hooks that run inside the click that started the run.
 */
#include "app/window/MainWindow.h"
#include "explore/window/ExploreWindow.h"
#include "tests/support/WorkflowSupport.h"

#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

#include <deque>
#include <functional>
#include <map>

using namespace pelorin;
using namespace pelorin::test;

namespace {

// The main window with its dialogs answered by the test's FakePlatform, whose
// event hook runs inside the animation's event loop.
class TestWindow : public TfrmPelorin {
public:
    FakePlatform fake;

    std::optional<std::string> askDataFile(const std::string& title) override { return fake.askDataFile(title); }
    bool showLegendEditor() override { return fake.showLegendEditor(); }
    void showSpecialEffects(bool twoGraphs) override { fake.showSpecialEffects(twoGraphs); }
    void showMessage(const std::string& text) override { fake.showMessage(text); }
    // The test's hook runs first and the real event processing second, so events the hook posts
    // are handled in the same round, and a count taken in the hook does not yet include this
    // round's events.
    void processEvents() override {
        fake.processEvents();
        TfrmPelorin::processEvents();
    }
    // Empty unless a test sets it; called after the real repaint, so it sees the paint events that
    // repaint caused.
    std::function<void()> afterRepaint;
    void repaintNow() override {
        TfrmPelorin::repaintNow();
        if (afterRepaint) afterRepaint();
    }
};

// A headed data file whose first line starts with the column count and whose second line is the
// row count, so both must match the matrix written below.
QByteArray HeadedData(int cols, int rows) {
    QByteArray text = QByteArray::number(cols) + " Nitrate (model) UNITS (mg/l)\n" + QByteArray::number(rows) + "\n50\n";
    for (int r = 0; r < rows; ++r) {
        // Values run on through the rows and wrap at 17: with 5 columns row 0 is 0 1 2 3 4 and row
        // 3 is 15 16 0 1 2. Neighbouring rows therefore differ, and so do the frames painted from
        // them.
        for (int c = 0; c < cols; ++c) text += QByteArray::number((r * cols + c) % 17) + ' ';
        text += '\n';
    }
    return text;
}

// Counts the paint events of each control by its name.
class PaintCounter : public QObject {
public:
    // Counts add up over the whole life of the counter; a test gets the paints of one frame by
    // subtracting an earlier copy.
    std::map<QString, int> paints;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints[watched->objectName()];
        // False lets the event go on to the control, which still paints as usual.
        return false;
    }
};

}  // namespace

class TestMainWindow : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // The folder the test program was started in, put back by cleanup.
    QString startFolder;
    // Created by createWindow, null between tests, and deleted by cleanup even when a test has
    // failed halfway.
    TestWindow* w = nullptr;

    template <typename T = QWidget>
    T* control(const char* name) const {
        // Direct children only: the legend and special-effects windows are
        // children too and reuse some names (Label1, Label2).
        T* found = w->findChild<T*>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly);
        // Ends the whole run, so callers can use the result without a null check.
        if (!found) qFatal("no control %s", name);
        return found;
    }
    // The radio buttons are children of the group box, not of the window, so control() would not
    // find them. `item` counts from zero like itemIndex.
    QRadioButton* radio(int item) const {
        return control<QGroupBox>("rdgrpNoGraphs")->findChild<QRadioButton*>(QStringLiteral("rdgrpNoGraphsItem%1").arg(item));
    }
    void click(const char* name) { QTest::mouseClick(control(name), Qt::LeftButton); }
    // Clicks on the round mark at the left end. The middle of the widget, where a click goes by
    // default, can lie beyond the text, and a radio button does not react there.
    void clickRadio(int item) { QTest::mouseClick(radio(item), Qt::LeftButton, {}, QPoint(6, radio(item)->height() / 2)); }
    bool enabled(const char* name) const { return control(name)->isEnabled(); }
    QString labelText(const char* name) const { return control<QLabel>(name)->text(); }

    // Called by each test instead of by init, so that a test can write a batch file before the
    // window is first activated.
    void createWindow() {
        w = new TestWindow;
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
    }

    // Chooses the number of graphs and answers the file dialogs.
    void pick(int item, std::deque<std::optional<std::string>> answers) {
        // The radio click comes first because the file button is disabled until a number of graphs
        // is chosen.
        clickRadio(item);
        // Must be set before the click below, which asks for the files before it returns. The
        // answers are used in order, one for each dialog, and nullopt stands for a cancelled one.
        w->fake.answers = std::move(answers);
        click("bttnSelectFiles");
    }

    void sendMouseMove(QWidget* target, QPoint local) {
        // The event goes straight to the widget and no real pointer moves, so `local` may even lie
        // outside the widget.
        QMouseEvent move(QEvent::MouseMove, QPointF(local), QPointF(target->mapToGlobal(local)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &move);
    }

private slots:
    void initTestCase() { startFolder = QDir::currentPath(); }

    // Each test starts the window in an empty folder of its own, so no batch
    // file is found unless the test writes one.
    void init() {
        QVERIFY(dir.isValid());
        // The folder is shared by all tests, so files of the last one, above all a batch file,
        // would otherwise be found by the next window.
        for (const QString& name : QDir(dir.path()).entryList(QDir::Files)) QFile::remove(dir.filePath(name));
        // Has to come before createWindow, because the window takes its initial folder from the
        // current one.
        QVERIFY(QDir::setCurrent(dir.path()));
    }

    void cleanup() {
        delete w;
        w = nullptr;
        // Leaving the temporary folder also allows it to be removed on platforms that refuse to
        // delete a current folder.
        QDir::setCurrent(startFolder);
    }

    void windowBasics() {
        createWindow();
        QCOMPARE(w->windowTitle(), QStringLiteral("Kiv Graphs"));
        QCOMPARE(w->size(), QSize(1061, 742));
        QCOMPARE(w->pos(), QPoint(132, 0));
        const Qt::WindowFlags flags = w->windowFlags();
        QVERIFY(flags.testFlag(Qt::WindowSystemMenuHint));
        QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
        // The window keeps the folder in the platform's file name encoding, so the expected path
        // is encoded in the same way.
        QCOMPARE(w->view().initialFolder, QFile::encodeName(dir.path()).toStdString());
        QCOMPARE(w->state().YearStep, 10);
        QCOMPARE(w->state().DelayStep, 5);
        // The comparison's lower graph reaches below the window.
        QCOMPARE(control("Image2")->geometry().intersected(w->rect()).height(), 212);
    }

    void controlGeometry_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("caption");
        QTest::newRow("rdgrpNoGraphs") << "rdgrpNoGraphs" << QRect(7, 2, 185, 65) << " No. of Kiv Graphs ";
        QTest::newRow("bttnSelectFiles") << "bttnSelectFiles" << QRect(5, 75, 137, 25) << "Select Kiv file(s)";
        QTest::newRow("bttnDefineLegend") << "bttnDefineLegend" << QRect(5, 102, 137, 25) << "Define Legend";
        QTest::newRow("bttnContLeg") << "bttnContLeg" << QRect(142, 102, 137, 25) << "Continuous grayscale";
        QTest::newRow("bttnShowGraphs") << "bttnShowGraphs" << QRect(5, 129, 137, 25) << "Show Kiv graphs";
        QTest::newRow("bttnShowAnim") << "bttnShowAnim" << QRect(142, 129, 137, 25) << "Show animation";
        QTest::newRow("btbttnSavePics") << "btbttnSavePics" << QRect(5, 156, 137, 25) << "Save Images";
        QTest::newRow("edtImageID") << "edtImageID" << QRect(149, 157, 89, 21) << "Image ID";
        QTest::newRow("bttnSpecs") << "bttnSpecs" << QRect(784, 24, 97, 25) << "Special Effects";
        QTest::newRow("Image3") << "Image3" << QRect(282, 60, 750, 120) << "";
        QTest::newRow("imgBIG") << "imgBIG" << QRect(32, 181, 1000, 550) << "";
        QTest::newRow("Image1") << "Image1" << QRect(32, 181, 1000, 300) << "";
        QTest::newRow("Image4") << "Image4" << QRect(32, 480, 1000, 50) << "";
        // Starts where Image1 ends less one pixel: 181 + 300 = 481 against 480.
        QTest::newRow("Image2") << "Image2" << QRect(32, 530, 1000, 300) << "";
        QTest::newRow("imgANIM") << "imgANIM" << QRect(60, 181, 200, 500) << "";
        // Reaches down to 530 + 300 = 830 in a window 742 high, which leaves the 212 visible
        // pixels that windowBasics expects.
        QTest::newRow("imgANIM1") << "imgANIM1" << QRect(270, 181, 200, 500) << "";
        QTest::newRow("ProgressBar1") << "ProgressBar1" << QRect(535, 192, 410, 20) << "";
        // Labels size themselves to their text: only the place is fixed.
        QTest::newRow("Label1") << "Label1" << QRect(193, 20, 0, 0) << "Filename";
        QTest::newRow("Label2") << "Label2" << QRect(193, 44, 0, 0) << "Filename";
        QTest::newRow("lblPos") << "lblPos" << QRect(392, 0, 0, 0) << "lblPos";
        QTest::newRow("Label4") << "Label4" << QRect(955, 197, 0, 0) << "Label4";
    }

    void controlGeometry() {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        QFETCH(QString, caption);
        createWindow();
        QWidget* c = control(name.toLatin1().constData());
        // A row with width and height 0 gives an empty rectangle, and then the position alone is
        // compared.
        if (geometry.isEmpty())
            QCOMPARE(c->pos(), geometry.topLeft());
        else
            QCOMPARE(c->geometry(), geometry);
        // Stays empty for a control that is none of the four kinds below, which matches the empty
        // caption of the pictures and the progress bar.
        QString text;
        if (auto* b = qobject_cast<QPushButton*>(c)) text = b->text();
        if (auto* l = qobject_cast<QLabel*>(c)) text = l->text();
        if (auto* e = qobject_cast<QLineEdit*>(c)) text = e->text();
        if (auto* g = qobject_cast<QGroupBox*>(c)) text = g->title();
        QCOMPARE(text, caption);
    }

    void radioItemsAndRightAlignedLabel() {
        createWindow();
        QCOMPARE(radio(0)->text(), QStringLiteral("1"));
        QCOMPARE(radio(1)->text(), QStringLiteral("2 (comparison)"));
        // Label3 ends next to the progress bar whatever its text.
        for (const char* text : {"7", "123456"}) {
            w->view().Label3 = text;
            w->syncFromModel();
            // QRect::right() is the last pixel inside, so one more gives the outer edge, 529. That
            // is 6 pixels before the progress bar at 535, for the short text as for the long one.
            QCOMPARE(control("Label3")->geometry().right() + 1, 529);
            QCOMPARE(control("Label3")->y(), 197);
        }
    }

    void stackingOrder() {
        createWindow();
        // Qt paints sibling widgets in the order of this list, so a later child lies above an
        // earlier one where they overlap.
        const QObjectList children = w->children();
        const char* lowestFirst[] = {"Image4", "Image2", "Image1", "imgBIG", "Label1", "Label2",
                                     "Image3", "lblPos", "imgANIM", "Label3", "Label4", "imgANIM1"};
        // Below every valid index, so the first name passes at index 0 while a control that is not
        // in the list, with index -1, fails.
        qsizetype previous = -1;
        for (const char* name : lowestFirst) {
            const qsizetype at = children.indexOf(control(name));
            QVERIFY2(at > previous, name);
            previous = at;
        }
        // `previous` now holds the place of imgANIM1, the topmost of the list above. These
        // controls must lie above it, in whatever order among themselves.
        for (const char* name : {"rdgrpNoGraphs", "bttnSelectFiles", "bttnDefineLegend", "bttnContLeg",
                                 "bttnShowGraphs", "bttnShowAnim", "btbttnSavePics", "edtImageID",
                                 "bttnSpecs", "ProgressBar1"})
            QVERIFY2(children.indexOf(control(name)) > previous, name);
    }

    void tabOrder() {
        createWindow();
        const QList<QWidget*> expected = {radio(0), radio(1), control("bttnDefineLegend"),
                                          control("bttnSelectFiles"), control("bttnShowGraphs"),
                                          control("btbttnSavePics"), control("edtImageID"),
                                          control("bttnContLeg"), control("bttnSpecs"),
                                          control("bttnShowAnim"), control("ProgressBar1")};
        QList<QWidget*> chain;
        QWidget* at = radio(0);
        do {
            // The focus chain also runs through widgets that are no tab stops of interest here;
            // they are skipped and the order of the rest is kept.
            if (expected.contains(at)) chain << at;
            at = at->nextInFocusChain();
        } while (at != radio(0) && chain.size() < expected.size());
        // The chain is a ring, so the walk ends back at the first radio button or once enough
        // controls are found. A control missing from the ring leaves `chain` shorter and fails
        // here.
        QCOMPARE(chain, expected);
    }

    // At start only the radio group accepts input; "1" opens the file choice
    // and nothing else.
    void startAndFirstChoice() {
        createWindow();
        QVERIFY(!radio(0)->isChecked() && !radio(1)->isChecked());
        QVERIFY(radio(0)->isEnabled() && radio(1)->isEnabled());
        const char* actions[] = {"bttnSelectFiles", "bttnDefineLegend", "bttnContLeg", "bttnShowGraphs",
                                 "bttnShowAnim", "btbttnSavePics", "edtImageID", "bttnSpecs"};
        for (const char* name : actions) QVERIFY2(!enabled(name), name);
        QVERIFY(!control("lblPos")->isVisible());
        QVERIFY(!control("ProgressBar1")->isVisible());
        QVERIFY(!control("Label3")->isVisible() && !control("Label4")->isVisible());

        // Clicks on disabled buttons do nothing.
        click("bttnSelectFiles");
        // No title recorded means that no file dialog was asked for.
        QVERIFY(w->fake.titles.isEmpty());

        clickRadio(0);
        QCOMPARE(w->view().itemIndex, 0);
        QVERIFY(radio(0)->isChecked());
        // qstrcmp gives 0 for equal names, so exactly the file button is expected to be enabled
        // and the other seven disabled.
        for (const char* name : actions) QCOMPARE(enabled(name), qstrcmp(name, "bttnSelectFiles") == 0);
    }

    void comparisonWithSecondCancelled() {
        createWindow();
        const std::string a = WriteFile(dir, "a.asg", "1 2 3\n4 5 6\n");
        // The second dialog is cancelled after the first has given a file.
        pick(1, {a, std::nullopt});
        QCOMPARE(w->fake.titles,
                 QStringList({"Select first Time/Depth datafile", "Select second Time/Depth datafile"}));
        QCOMPARE(labelText("Label1"), QString::fromStdString(a));
        // The second label is emptied, not put back to its starting text "Filename".
        QCOMPARE(labelText("Label2"), QString());
        for (const char* name : {"bttnDefineLegend", "bttnContLeg", "bttnSpecs", "bttnShowGraphs"})
            QVERIFY2(!enabled(name), name);
        // Cancelling is no error, so nothing is reported.
        QVERIFY(w->fake.messages.isEmpty());
    }

    // A new choice of graphs withdraws the legend choice and "Show Kiv
    // graphs" but neither "Special Effects" nor "Show animation".
    void radioAgainAfterCompleteSelection() {
        createWindow();
        pick(0, {WriteFile(dir, "a.asg", "1 2 3\n4 5 6\n")});
        QVERIFY(enabled("bttnDefineLegend") && enabled("bttnContLeg") && enabled("bttnSpecs"));
        // The grayscale counts as a legend choice, which is what turns on the graph and animation
        // buttons that the next radio click is tested against.
        click("bttnContLeg");
        QVERIFY(enabled("bttnShowGraphs") && enabled("bttnShowAnim"));

        clickRadio(1);
        QVERIFY(enabled("bttnSelectFiles"));
        for (const char* name : {"bttnDefineLegend", "bttnContLeg", "bttnShowGraphs", "btbttnSavePics", "edtImageID"})
            QVERIFY2(!enabled(name), name);
        QVERIFY(enabled("bttnSpecs") && enabled("bttnShowAnim"));
    }

    void legendWindowClosedWithoutReady() {
        createWindow();
        pick(0, {WriteFile(dir, "a.asg", "1 2 3\n4 5 6\n")});
        // Set by hand so that the check after the click proves that opening the legend editor
        // clears it.
        w->state().ContLeg = true;
        // One black pixel marks the old picture; finding it white afterwards shows that the canvas
        // was wiped.
        w->view().imgBIG.canvas.setPixel(10, 10, 0);
        click("bttnDefineLegend");
        QVERIFY(!w->state().ContLeg);
        QCOMPARE(w->view().imgBIG.canvas.pixel(10, 10), clWhite);
        // A plain close already turns the animation on, while the graphs wait for the editor's
        // "Ready".
        QVERIFY(enabled("bttnShowAnim"));
        QVERIFY(!enabled("bttnShowGraphs"));

        // After "Ready" once, a later plain close leaves the button on.
        w->fake.legendReady = true;
        click("bttnDefineLegend");
        QVERIFY(enabled("bttnShowGraphs"));
        w->fake.legendReady = false;
        click("bttnDefineLegend");
        QVERIFY(enabled("bttnShowGraphs"));
    }

    // "Explore…" with the window open brings that window back as it was;
    // a file changed since it was read gets a new window. Apply without a
    // legend says why no graph is drawn.
    void exploreKeptUnlessFilesChanged() {
        createWindow();
        const std::string data = WriteFile(dir, "a.asg", "1 2 3\n4 5 6\n7 8 9\n");
        pick(0, {data});
        w->exploreData();
        // A QPointer turns null when its window is deleted, which the end of this test waits for.
        QPointer<ExploreWindow> first = qobject_cast<ExploreWindow*>(w->exploreWindow());
        QVERIFY(first);
        // The window asks to read a changed file again when activated: no.
        int asked = 0;
        // Answers every question with no, without a dialog that would block the test.
        first->setQuestionSink([&](const std::string&) {
            ++asked;
            return false;
        });
        std::vector<std::string> told;
        first->setMessageSink([&](const std::string& text) { told.push_back(text); });
        // The zoom, the point and the pinned profile are state that a newly made window would not
        // have, so finding them again proves that the window was kept.
        first->zoomAbout(0, 2, 75, 0.5);
        const Views zoomed = first->views();
        first->setPoint(2, 75);
        QVERIFY(first->pinProfile());
        w->exploreData();
        QCOMPARE(w->exploreWindow(), first.data());
        QCOMPARE(first->views(), zoomed);
        QCOMPARE(first->profilePins().size(), std::size_t(1));

        QTest::mouseClick(first->findChild<QPushButton*>(QStringLiteral("applyToMain")), Qt::LeftButton);
        QCOMPARE(w->fake.messages.size(), 1);
        QVERIFY2(w->fake.messages[0].contains(QStringLiteral("once a legend is chosen")), qPrintable(w->fake.messages[0]));

        // A fourth row changes the file the window was built from, so the next call has to make a
        // new window instead of raising this one.
        WriteFile(dir, "a.asg", "1 2 3\n4 5 6\n7 8 9\n10 11 12\n");
        QVERIFY(first->inputsChanged());
        w->exploreData();
        QVERIFY(w->exploreWindow() && w->exploreWindow() != first.data());
        // The old window may be deleted from the event loop, so the check waits for it.
        QTRY_VERIFY(!first);
    }

    void greyScaleRightAfterSelection() {
        createWindow();
        pick(0, {WriteFile(dir, "a.asg", "1 2 3\n4 5 6\n")});
        QVERIFY(!enabled("bttnShowGraphs") && !enabled("bttnShowAnim"));
        click("bttnContLeg");
        QVERIFY(w->state().ContLeg);
        QVERIFY(enabled("bttnShowGraphs") && enabled("bttnShowAnim"));
        // Saving stays off until graphs have been drawn.
        QVERIFY(!enabled("btbttnSavePics") && !enabled("edtImageID"));
    }

    // The error is shown and ends the action; the window stays usable, the
    // labels already name the new file, and the show button keeps its state.
    void scanErrorLeavesShowButton() {
        createWindow();
        pick(0, {WriteFile(dir, "a.asg", "1 2 3\n4 5 6\n")});
        click("bttnContLeg");
        QVERIFY(enabled("bttnShowGraphs"));

        const std::string missing = PathIn(dir, "missing.asg");
        // The answer is queued without pick(), whose click on the radio button would turn off
        // "Show Kiv graphs", the very state checked here.
        w->fake.answers = {missing};
        click("bttnSelectFiles");
        QCOMPARE(w->fake.messages.size(), 1);
        QVERIFY2(w->fake.messages.first().startsWith(QStringLiteral("File not found")),
                 qPrintable(w->fake.messages.first()));
        QCOMPARE(labelText("Label1"), QString::fromStdString(missing));
        // The failed scan comes after the selection is complete, so the legend and effects buttons
        // are on all the same.
        QVERIFY(enabled("bttnDefineLegend") && enabled("bttnContLeg") && enabled("bttnSpecs"));
        QVERIFY(enabled("bttnShowGraphs"));

        pick(0, {WriteFile(dir, "b.asg", "1 2\n")});
        // Still the one message of the failed file: the good one adds none.
        QCOMPARE(w->fake.messages.size(), 1);
        // Here pick() did click the radio button, and that withdraws the graphs until a legend is
        // chosen again.
        QVERIFY(!enabled("bttnShowGraphs"));
        QCOMPARE(w->state().MaxNoCols, 2);
    }

    // A file saved as UTF-16 reads as numbers between NUL bytes: the window
    // reads it as before, but says once per file selection what it looks
    // like, for the data file at the selection and for the climate file
    // when the graphs first read it.
    void nulBytesAreToldOncePerSelection() {
        createWindow();
        const QByteArray text = "1 2 3\n4 5 6";
        QByteArray utf16;
        // A NUL after every character is how UTF-16 with the low byte first stores plain ASCII
        // text; no byte order mark is written.
        for (char c : text) utf16 += QByteArray(1, c) + '\0';
        const std::string data = WriteFile(dir, "u.kvr", utf16);
        // Only the line breaks are followed by a NUL here. The length 2 is needed because the
        // replacement would otherwise end before its NUL.
        WriteFile(dir, "Climate.txt",
                  QByteArray("BPYear P\n1 0 0 0 0 0 0 1 Boreal\n").replace("\n", QByteArray("\n\0", 2)));
        pick(0, {data});
        QCOMPARE(w->fake.messages.size(), 1);
        QVERIFY2(w->fake.messages[0].startsWith(QString::fromStdString(data) + " looks like UTF-16 text"),
                 qPrintable(w->fake.messages[0]));
        click("bttnContLeg");
        click("bttnShowGraphs");
        // The first drawing reads the climate file, which adds the second message.
        QCOMPARE(w->fake.messages.size(), 2);
        QVERIFY2(w->fake.messages[1].contains("Climate.txt looks like UTF-16 text"), qPrintable(w->fake.messages[1]));
        click("bttnShowGraphs");
        // Drawing again within the same selection repeats nothing.
        QCOMPARE(w->fake.messages.size(), 2);
        pick(0, {data});
        // Selecting the same file once more starts a new selection, so its message comes again.
        QCOMPARE(w->fake.messages.size(), 3);
        // The data is plain text now, so the selection itself adds nothing and the count stays at
        // 3 until the graphs are drawn.
        pick(0, {WriteFile(dir, "plain.kvr", text)});
        click("bttnContLeg");
        click("bttnShowGraphs");
        QCOMPARE(w->fake.messages.size(), 4);  // the climate file once more
        QVERIFY(w->fake.messages[3].contains("Climate.txt"));
    }

    void longPathLabel() {
        createWindow();
        QDir(dir.path()).mkpath(QStringLiteral("a-rather-long-folder-name-for-the-data/of-the-2024-field-campaign"));
        const QString rel = QStringLiteral("a-rather-long-folder-name-for-the-data/of-the-2024-field-campaign/core-7.asg");
        const std::string path = WriteFile(dir, rel, "1 2\n");
        const QString full = QString::fromStdString(path);
        QVERIFY(full.size() > 80);
        pick(0, {path});
        // The first 3 characters, 3 dots and the last 74 make 80, so a path longer than that is
        // cut in the middle and its file name stays readable.
        QCOMPARE(labelText("Label1"), full.left(3) + QStringLiteral("...") + full.right(74));
        // The label grows with its text.
        QVERIFY(control("Label1")->width() > control("Label2")->width());
    }

    // Paths are shown as text, never as markup.
    void pathIsNotMarkup() {
        createWindow();
        // Read as rich text this name would lose its tag and show the entity as a bare ampersand.
        const std::string path = WriteFile(dir, QStringLiteral("<b>x&amp;y.asg"), "1\n");
        pick(0, {path});
        QCOMPARE(control<QLabel>("Label1")->textFormat(), Qt::PlainText);
        QCOMPARE(labelText("Label1"), QString::fromStdString(path));
    }

    void specialEffectsOpensModal() {
        createWindow();
        pick(0, {WriteFile(dir, "a.asg", "1 2 3\n4 5 6\n")});
        click("bttnSpecs");
        // No legend was chosen: a complete file selection is enough for this button.
        QCOMPARE(w->fake.specialEffectsRuns, 1);
    }

    // The animation pictures report the single view at the same place on
    // the window.
    void pointerReadoutOverAnimation() {
        createWindow();
        ProgramState& s = w->state();
        // The state is filled in by hand, since the readout needs the ranges of rows, columns and
        // values but no file has been read.
        s.MaxNoRows = s.TotalRows = 1000;
        s.MinNoRows = 0;
        s.MaxNoCols = 10;
        s.ContLeg = true;
        s.MinValue = 0;
        s.MaxValue = 10;
        w->view().imgBIG.colSize = 50;

        // In the comparison the label is shown but keeps its placeholder text; only the single
        // view gets a readout here.
        w->view().itemIndex = 1;
        w->syncFromModel();
        sendMouseMove(control("imgANIM"), QPoint(100, 100));
        QVERIFY(control("lblPos")->isVisible());
        QCOMPARE(labelText("lblPos"), QStringLiteral("lblPos"));
        QCOMPARE(control("imgBIG")->cursor().shape(), Qt::CrossCursor);

        w->view().itemIndex = 0;
        w->syncFromModel();
        sendMouseMove(control("imgBIG"), QPoint(128, 100));
        const QString overBig = labelText("lblPos");
        QVERIFY(overBig.startsWith(QStringLiteral("YearBP=")));
        sendMouseMove(control("imgBIG"), QPoint(100, 100));
        // The readout has to change with the position, or the equal texts below would prove
        // nothing.
        QVERIFY(labelText("lblPos") != overBig);
        sendMouseMove(control("imgANIM"), QPoint(100, 100));  // window x 160 = imgBIG x 128
        QCOMPARE(labelText("lblPos"), overBig);
        // imgANIM1 starts at 270, which is 210 to the right of imgANIM, so the local x of -110 is
        // again window x 160. The y needs no shift because all three pictures start at 181.
        sendMouseMove(control("imgANIM1"), QPoint(100 - 210, 100));
        QCOMPARE(labelText("lblPos"), overBig);
    }

    // A whole pass: graphs drawn, saving enabled, files written with the
    // typed prefix into the folder that was current at start.
    void showAndSave() {
        createWindow();
        pick(0, {WriteFile(dir, "a.asg", "1 2 3\n4 5 6\n")});
        click("bttnContLeg");
        click("bttnShowGraphs");
        QVERIFY2(w->fake.messages.isEmpty(), qPrintable(w->fake.messages.join('\n')));
        QVERIFY(enabled("btbttnSavePics") && enabled("edtImageID"));
        QVERIFY(control("imgBIG")->isVisible());
        // An all-white picture of the size of imgBIG; the canvas must differ from it once
        // something is drawn.
        QImage blank(1000, 550, QImage::Format_RGB32);
        blank.fill(Qt::white);
        QVERIFY(w->view().imgBIG.canvas.image() != blank);

        auto* edit = control<QLineEdit>("edtImageID");
        // The field starts with the text "Image ID", which the typed prefix replaces because all
        // of it is selected.
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("site4_"));
        QTemporaryDir elsewhere;
        // Changing the current folder after the start shows that saving goes by the folder the
        // window remembered.
        QVERIFY(QDir::setCurrent(elsewhere.path()));
        click("btbttnSavePics");
        QCOMPARE(w->fake.messages.size(), 1);
        QString message = w->fake.messages.first();
        // The message may use either kind of line end, so they are made equal before comparing.
        message.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        QVERIFY2(message.startsWith(QStringLiteral("Images saved to:\nsite4_legend.bmp\nsite4_.bmp\n")), qPrintable(message));
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("site4_legend.bmp"))));
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("site4_.bmp"))));
        QVERIFY(!QFile::exists(QDir(elsewhere.path()).filePath(QStringLiteral("site4_.bmp"))));
    }

    // Clicks during an animation neither start other work nor crash, and
    // closing the window asks the run to end; the window closes after it.
    void clicksAndCloseDuringAnimation() {
        createWindow();
        pick(0, {WriteFile(dir, "a.kvr", HeadedData(5, 400))});
        click("bttnContLeg");
        w->state().YearStep = 1;
        w->state().DelayStep = 1;
        int frames = 0;
        bool tried = false;
        w->fake.onProcessEvents = [&] {
            ++frames;
            if (tried) return;
            // Set before the clicks, since they may handle events that lead back into this hook.
            tried = true;
            QVERIFY(w->view().animating);
            click("bttnSelectFiles");
            clickRadio(1);
            click("bttnContLeg");
            click("bttnShowAnim");
            // During a run this only asks for the stop; the window has to stay until the animation
            // has returned.
            w->close();
        };
        // The animation plays inside this click, so everything after this line sees the finished
        // run.
        click("bttnShowAnim");
        QVERIFY(tried);
        QCOMPARE(w->fake.titles.size(), 1);  // only the pick before the run
        QCOMPARE(w->view().itemIndex, 0);
        QVERIFY(radio(0)->isChecked() && !radio(1)->isChecked());
        QVERIFY(w->view().stopRequested);
        QVERIFY(!w->view().animating);
        QVERIFY(w->fake.messages.isEmpty());
        // The close that was put off follows once the run is over, possibly from the event loop,
        // so the check waits.
        QTRY_VERIFY(!w->isVisible());
    }

    // Each shown frame paints the animation picture and the progress bar;
    // the rest of the window is left as it is.
    void framePaintsOnlyTheAnimation() {
        createWindow();
        pick(0, {WriteFile(dir, "a.kvr", HeadedData(5, 40))});
        click("bttnContLeg");
        w->state().YearStep = 1;
        w->state().DelayStep = 0;
        PaintCounter counter;
        for (QWidget* child : w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) child->installEventFilter(&counter);
        std::vector<std::map<QString, int>> atFrame;
        // Stores a copy of the running totals once a frame, before that round's events are
        // processed.
        w->fake.onProcessEvents = [&] { atFrame.push_back(counter.paints); };
        // The frame is on screen when repaintNow returns, before the pause.
        std::vector<int> paintedBeforePause;
        w->afterRepaint = [&] {
            // A repaint before the first copy has nothing to be compared with and is left out.
            if (atFrame.empty()) return;
            const auto shown = atFrame.back().find(QStringLiteral("imgANIM"));
            // A picture that has not painted yet has no entry in the copy, which counts as 0.
            const int before = shown == atFrame.back().end() ? 0 : shown->second;
            paintedBeforePause.push_back(counter.paints[QStringLiteral("imgANIM")] - before);
        };
        click("bttnShowAnim");
        // With a step of 1 the 40 rows give 40 frames, and each is followed by one repaint.
        QCOMPARE(atFrame.size(), std::size_t{40});
        QCOMPARE(paintedBeforePause.size(), std::size_t{40});
        for (std::size_t f = 3; f < paintedBeforePause.size(); ++f) QCOMPARE(paintedBeforePause[f], 1);
        // From the third frame on the run is steady.
        for (std::size_t f = 3; f < atFrame.size(); ++f) {
            std::map<QString, int> painted = atFrame[f];
            // Totals become the paints of this frame alone: 8 now less 7 at the frame before
            // leaves 1. Controls that did not paint come out as 0 and are removed below, or they
            // would upset the comparison.
            for (const auto& [name, n] : atFrame[f - 1]) painted[name] -= n;
            std::erase_if(painted, [](const auto& entry) { return entry.second == 0; });
            // The bar paints when its filled part grows by a pixel or more.
            const int bar = painted[QStringLiteral("ProgressBar1")];
            QVERIFY(bar == 0 || bar == 1);
            // Looking the bar up has added it to the map even when it did not paint, so it must be
            // taken out before the maps are compared.
            painted.erase(QStringLiteral("ProgressBar1"));
            const std::map<QString, int> expected{{QStringLiteral("imgANIM"), 1}};
            QCOMPARE(painted, expected);
        }
    }

    // The same guard against clicks holds whenever an animation is marked
    // running.
    void clicksIgnoredWhileAnimating() {
        createWindow();
        pick(0, {WriteFile(dir, "a.asg", "1 2 3\n4 5 6\n")});
        // Marks the view as animating for as long as the object lives, without playing any frames.
        auto running = std::make_unique<RunningAction>(w->view(), RunningAction::Animation);
        clickRadio(1);
        QCOMPARE(w->view().itemIndex, 0);
        QVERIFY(radio(0)->isChecked());
        click("bttnContLeg");
        QVERIFY(!w->state().ContLeg);
        w->close();
        // The close is refused and turned into a request to stop.
        QVERIFY(w->isVisible());
        QVERIFY(w->view().stopRequested);
        // Destroying the object ends the marked run, as leaving its scope would.
        running.reset();
        QVERIFY(!w->view().animating);
    }

    // Esc or a second click on "Show animation" ends a run after the frame
    // it shows; the pictures keep what was drawn, and the next run plays in
    // full.
    void stopAnimation_data() {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Esc") << true;
        QTest::newRow("second click") << false;
    }

    void stopAnimation() {
        QFETCH(bool, escape);
        createWindow();
        // A key press goes to the active window, so it must be active before Esc is sent.
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        pick(0, {WriteFile(dir, "a.kvr", HeadedData(5, 400))});
        click("bttnContLeg");
        w->state().YearStep = 1;
        w->state().DelayStep = 1;
        int frames = 0;
        w->fake.onProcessEvents = [&] {
            // Acts at the third frame and no other; the count still goes on, so a run that failed
            // to stop would show in it.
            if (++frames != 3) return;
            if (escape)
                QTest::keyClick(w, Qt::Key_Escape);
            else
                click("bttnShowAnim");
        };
        click("bttnShowAnim");
        // The request comes during frame 3, and no fourth frame follows.
        QCOMPARE(frames, 3);
        QVERIFY(!w->view().animating);
        QVERIFY(w->fake.messages.isEmpty());
        QImage blank(200, 500, QImage::Format_RGB32);
        blank.fill(Qt::white);
        QVERIFY(w->view().imgANIM.canvas.image() != blank);
        // The bar stays where the run was stopped instead of jumping to its end.
        QVERIFY(w->view().progressPos < 100);

        // Esc outside a run asks nothing of the next one.
        QTest::keyClick(w, Qt::Key_Escape);
        frames = 0;
        w->fake.onProcessEvents = [&] { ++frames; };
        click("bttnShowAnim");
        // All 400 rows at a step of 1: neither the earlier stop nor the Esc between the runs cuts
        // this one short.
        QCOMPARE(frames, 400);
    }

    // An activation while a batch run's animation plays is handled once the
    // run is over, as every activation during an action is.
    void activationDuringBatchAnimationRunsAfterIt() {
        createWindow();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        const std::string a = WriteFile(dir, "a.kvr", HeadedData(5, 60));
        WriteFile(dir, QStringLiteral("PelorinBatch.txt"),
                  QByteArray("1\n") + QByteArray::fromStdString(a) + "\ngrey\nanimation\n");
        bool activated = false;
        w->fake.onProcessEvents = [&] {
            // Later frames must not write the batch file and activate the window again.
            if (activated) return;
            activated = true;
            // The second batch asks for graphs instead of an animation, so its effect can be told
            // apart: drawing graphs turns saving on.
            WriteFile(dir, QStringLiteral("PelorinBatch.txt"),
                      QByteArray("1\n") + QByteArray::fromStdString(a) + "\ngrey\ngraphs\n");
            QEvent activate(QEvent::WindowActivate);
            QCoreApplication::sendEvent(w, &activate);
            // Checked while the first run still plays: the activation has been noted, but its
            // batch has not run.
            QVERIFY(!enabled("btbttnSavePics"));
        };
        // The window was already activated while no batch file existed, so a new activation is
        // sent to start the first one.
        QEvent activate(QEvent::WindowActivate);
        QCoreApplication::sendEvent(w, &activate);
        QVERIFY(activated);
        // Saving turns on after the put-off activation has run the second batch, which can happen
        // after the click-like call above has returned.
        QTRY_VERIFY(enabled("btbttnSavePics"));
        QVERIFY2(w->fake.messages.isEmpty(), qPrintable(w->fake.messages.join('\n')));
        QVERIFY(control("imgBIG")->isVisible());
    }

    // Activating the window runs the batch file of the current folder.
    void batchRunOnActivation() {
        const std::string a = WriteFile(dir, "a.asg", "1 2 3\n4 5 6\n");
        // The lines give the number of graphs, the data file, the legend and what to show. They
        // are written before the window exists, so its first activation finds them.
        WriteFile(dir, QStringLiteral("PelorinBatch.txt"),
                  QByteArray("1\n") + QByteArray::fromStdString(a) + "\ngrey\ngraphs\n");
        createWindow();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        // The run may start a little after the window becomes active, so this waits for it.
        QTRY_VERIFY(w->state().BatchMode);
        QVERIFY2(w->fake.messages.isEmpty(), qPrintable(w->fake.messages.join('\n')));
        QCOMPARE(w->view().itemIndex, 0);
        QVERIFY(radio(0)->isChecked());
        QCOMPARE(labelText("Label1"), QString::fromStdString(a));
        QVERIFY(w->state().ContLeg);
        QVERIFY(enabled("btbttnSavePics"));
    }

    // A failing batch run is reported once, not at every activation.
    void failedBatchShownOnce() {
        // The batch names a data file that does not exist, so the run fails at the file selection.
        WriteFile(dir, QStringLiteral("PelorinBatch.txt"),
                  QByteArray("1\n") + QByteArray::fromStdString(PathIn(dir, "none.asg")) + "\ngrey\n");
        createWindow();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        QTRY_COMPARE(w->fake.messages.size(), 1);
        QVERIFY(w->fake.messages.first().startsWith(QStringLiteral("File not found")));
        // A second activation with the same batch file still in place; the events are then
        // processed so that a repeated run would have its chance to report.
        QEvent activate(QEvent::WindowActivate);
        QCoreApplication::sendEvent(w, &activate);
        QCoreApplication::processEvents();
        QCOMPARE(w->fake.messages.size(), 1);
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
