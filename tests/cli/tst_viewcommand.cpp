// The command of an Explore view: the arguments written for each kind of
// view, and the command's own parser reading them back to the same values.
#include "cli/RenderCommand.h"
#include "explore/ViewCommand.h"

#include <QtTest>

using namespace pelorin;

// Test data tables hold their cells as QVariant, so Qt's meta-type system has to know the settings
// before addColumn and QFETCH can carry them.
Q_DECLARE_METATYPE(pelorin::ViewCommandSettings)

namespace {

// Fills in the files and the window alone; a row then sets just the fields it is about and leaves
// the others at their defaults.
ViewCommandSettings View(std::vector<std::string> files, ViewWindow window) {
    ViewCommandSettings v;
    v.dataFiles = std::move(files);
    v.window = window;
    return v;
}

}  // namespace

class TestViewCommand : public QObject {
    Q_OBJECT

private slots:
    void argumentsOfEachView_data();
    void argumentsOfEachView();
};

void TestViewCommand::argumentsOfEachView_data() {
    QTest::addColumn<ViewCommandSettings>("view");
    QTest::addColumn<QString>("expected");  // empty: no command draws the view

    // The window's four numbers are older, younger, top and bottom, so 8000:1500.5 is written with
    // the older end first.
    QTest::newRow("map, defaults") << View({"wide.asg"}, {8000, 1500.5, 0, 120}) << QString(
        "--format png --plot map --time-window 8000:1500.5 --depth-window 0:120 --colormap viridis wide.asg");

    // Covers how numbers are written: 0.1 stays short, and 1e7 comes out as 10000000, without an
    // exponent.
    ViewCommandSettings fixed = View({"a.asg", "b.nc"}, {0.1, -50, 2.5, 1e7});
    fixed.colorMap = ColorMapKind::Cividis;
    // A third has no finite decimal form; the sixteen digits expected below must still read back
    // as the value set here.
    fixed.range = ValueRange{0.25, 1.0 / 3};
    fixed.sharedRange = true;  // a fixed range says it all
    fixed.robust = true;       // ignored beside a range
    fixed.logScale = true;
    fixed.isolines = {0.1, -2};
    fixed.format = "svg";
    QTest::newRow("fixed range, log, isolines, two files")
        << fixed << QString("--format svg --plot map --time-window 0.1:-50 --depth-window 2.5:10000000 --colormap cividis "
                            "--range 0.25:0.3333333333333333 --log --isoline 0.1 --isoline -2 a.asg b.nc");

    ViewCommandSettings diverging = View({"a.asg", "b.asg"}, {10, 0, 0, 5});
    diverging.colorMap = ColorMapKind::Diverging;
    diverging.center = 2.25;
    diverging.logScale = true;  // the diverging map has no log scale
    diverging.sharedRange = true;
    diverging.robust = true;
    diverging.difference = true;
    diverging.format = "pdf";
    QTest::newRow("difference, diverging about a centre")
        << diverging << QString("--format pdf --plot difference --time-window 10:0 --depth-window 0:5 "
                                "--colormap diverging --shared-range --robust --center 2.25 a.asg b.asg");

    ViewCommandSettings anomaly = View({"a.asg", "b.asg"}, {7000, 1000, 0, 300});
    anomaly.colorMap = ColorMapKind::Diverging;
    // The centre is optional and 0 counts as set, so --center 0 must still be written, just as
    // --isoline 0 is.
    anomaly.center = 0;
    anomaly.anomaly = YearPeriod{6000.5, 5000};
    anomaly.isolines = {0};
    QTest::newRow("anomaly with its isoline at 0")
        << anomaly << QString("--format png --plot map --time-window 7000:1000 --depth-window 0:300 "
                              "--colormap diverging --center 0 --anomaly 6000.5:5000 --isoline 0 a.asg b.asg");

    // A leading hyphen would let the name pass for options, so -- has to stand before it. The
    // blank does not split the name: the arguments are a list, and only the test joins them with
    // spaces.
    ViewCommandSettings grey = View({"-odd name.asg"}, {3, 1, 0, 1});
    grey.colorMap = ColorMapKind::Grey;
    QTest::newRow("a file named like an option")
        << grey << QString("--format png --plot map --time-window 3:1 --depth-window 0:1 --colormap grey -- -odd name.asg");

    ViewCommandSettings both = View({"a.asg", "b.asg"}, {10, 0, 0, 5});
    both.wholeView = true;
    both.size = std::pair{640, 480};
    both.scale = 2;
    QTest::newRow("maps and their difference, at a size and scale")
        << both << QString("--format png --plot view --time-window 10:0 --depth-window 0:5 "
                           "--colormap viridis --size 640x480 --scale 2 a.asg b.asg");

    ViewCommandSettings classes = View({"wide.asg"}, {3, 1, 0, 1});
    classes.colorMap = ColorMapKind::Classes;
    QTest::newRow("legend classes: no command") << classes << QString();
    ViewCommandSettings lonely = View({"wide.asg"}, {3, 1, 0, 1});
    lonely.difference = true;
    QTest::newRow("difference of one file: no command") << lonely << QString();
    QTest::newRow("no file: no command") << View({}, {3, 1, 0, 1}) << QString();
    // A whole view includes the difference of two files, so with one file there is no command,
    // just as for the difference alone.
    ViewCommandSettings single = View({"wide.asg"}, {3, 1, 0, 1});
    single.wholeView = true;
    QTest::newRow("difference beside one file: no command") << single << QString();
}

// Compares the written arguments with the expected text, then gives the same list to
// ParseRenderArguments and checks the options against the settings it began with. The second half
// catches a value that is written as expected but read differently.
void TestViewCommand::argumentsOfEachView() {
    QFETCH(ViewCommandSettings, view);
    QFETCH(QString, expected);
    const std::optional<std::vector<std::string>> args = ViewCommandArguments(view);
    // The optional must be empty in just those rows whose expected text is empty; they end here,
    // with nothing to parse.
    QCOMPARE(args.has_value(), !expected.isEmpty());
    if (!args) return;
    QStringList got;
    for (const std::string& a : *args) got << QString::fromStdString(a);
    QCOMPARE(got.join(u' '), expected);

    // The command reads every value back exactly.
    const ParsedArguments parsed = ParseRenderArguments(got);
    // Stops with the parser's own message if it refuses the arguments, before the options are
    // dereferenced.
    QVERIFY2(parsed.options, parsed.text.c_str());
    const RenderOptions& o = *parsed.options;
    QCOMPARE(o.data1, view.dataFiles[0]);
    QCOMPARE(o.data2, view.dataFiles.size() > 1 ? view.dataFiles[1] : std::string());
    // Both windows are optional in the parsed options, so they must be set before the lines below
    // look into them.
    QVERIFY(o.timeWindow && o.depthWindow);
    QCOMPARE(o.timeWindow->first, view.window.older);
    QCOMPARE(o.timeWindow->second, view.window.younger);
    QCOMPARE(o.depthWindow->first, view.window.top);
    QCOMPARE(o.depthWindow->second, view.window.bottom);
    QVERIFY(o.colormap == view.colorMap);
    QCOMPARE(o.valueRange.has_value(), view.range.has_value());
    if (view.range) {
        QCOMPARE(o.valueRange->first, view.range->min);
        QCOMPARE(o.valueRange->second, view.range->max);
    }
    QCOMPARE(o.isolines, view.isolines);
    QCOMPARE(o.anomaly.has_value(), view.anomaly.has_value());
    if (view.anomaly) {
        QCOMPARE(o.anomaly->first, view.anomaly->older);
        QCOMPARE(o.anomaly->second, view.anomaly->younger);
    }
    // A centre is expected back for the diverging map only; with another map the option must be
    // unset.
    QCOMPARE(o.center, view.colorMap == ColorMapKind::Diverging ? view.center : std::nullopt);
    QCOMPARE(o.plots.size(), std::size_t(1));
    // The difference is asked about first, so it would win over a whole view if a row set both.
    QVERIFY(o.plots[0] == (view.difference  ? ExplorePlotKind::Difference
                           : view.wholeView ? ExplorePlotKind::View
                                            : ExplorePlotKind::Map));
    QCOMPARE(o.plotSize, view.size);
    QCOMPARE(o.scale, view.scale);
}

QTEST_MAIN(TestViewCommand)
#include "tst_viewcommand.moc"
