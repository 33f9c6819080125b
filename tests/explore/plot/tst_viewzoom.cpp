/*
 * Checks the arithmetic that moves a view window over a data set: zooming about a point, panning,
 * zooming to a dragged rectangle, and the history of earlier views. The first three take a window
 * or corners with the shared limits and return a new window, which is compared with one worked out
 * by hand. Time runs from older to younger, so the first year of a window is the larger one, while
 * depth grows from top to bottom. The history tests push views and step back through them, latest
 * first.
 */
#include "explore/plot/ViewZoom.h"

#include <QTest>

using namespace pelorin;

// Lets a ViewWindow travel through QVariant, which the addColumn and QFETCH calls below depend on.
Q_DECLARE_METATYPE(pelorin::ViewWindow)

namespace {

// A data set of 1000 years (0..1000 BP) and 20 columns of 50 mm (0..1000 mm).
const ZoomLimits kLimits{{1000, 0, 0, 1000}, 1.0, 50.0};

}  // namespace

class TestViewZoom : public QObject {
    Q_OBJECT

private slots:
    void zoomAbout_data() {
        QTest::addColumn<ViewWindow>("view");
        QTest::addColumn<double>("year");
        QTest::addColumn<double>("depth");
        QTest::addColumn<double>("factor");
        QTest::addColumn<ViewWindow>("expected");
        // The point keeps its place: 400 BP lies 60 % of the way from old to
        // young, before and after.
        QTest::newRow("in about a point") << ViewWindow{1000, 0, 0, 1000} << 400.0 << 250.0 << 0.5
                                          << ViewWindow{700, 200, 125, 625};
        // Undoes the row above. Each edge moves to twice its distance from the point: 400 + 300 *
        // 2 = 1000 and 400 - 200 * 2 = 0 in years, 250 - 125 * 2 = 0 and 250 + 375 * 2 = 1000 in
        // depth.
        QTest::newRow("out back to the whole") << ViewWindow{700, 200, 125, 625} << 400.0 << 250.0 << 2.0
                                               << ViewWindow{1000, 0, 0, 1000};
        // Zooming out near an edge shifts the window back inside rather than
        // cutting it: 600 years wide, ending at 0.
        QTest::newRow("out at the young edge") << ViewWindow{300, 0, 0, 1000} << 0.0 << 500.0 << 2.0
                                               << ViewWindow{600, 0, 0, 1000};
        // No finer than one cell (50 mm): the depth span stops at 50 mm with
        // the point at the same share of it (its middle here).
        QTest::newRow("in past one cell") << ViewWindow{1000, 0, 400, 500} << 500.0 << 450.0 << 0.25
                                          << ViewWindow{625, 375, 425, 475};
        QTest::newRow("out past the whole") << ViewWindow{1000, 0, 0, 1000} << 10.0 << 10.0 << 3.0
                                            << ViewWindow{1000, 0, 0, 1000};
    }
    void zoomAbout() {
        QFETCH(ViewWindow, view);
        QFETCH(double, year);
        QFETCH(double, depth);
        QFETCH(double, factor);
        QFETCH(ViewWindow, expected);
        const ViewWindow got = ZoomAbout(view, kLimits, year, depth, factor);
        // Comparing edge by edge uses QCOMPARE's relative tolerance for doubles and shows which
        // edge is off. That tolerance shrinks to nothing at 0, so an expected 0 must be met
        // exactly.
        QCOMPARE(got.older, expected.older);
        QCOMPARE(got.younger, expected.younger);
        QCOMPARE(got.top, expected.top);
        QCOMPARE(got.bottom, expected.bottom);
    }

    void pan_data() {
        QTest::addColumn<ViewWindow>("view");
        QTest::addColumn<double>("years");
        QTest::addColumn<double>("mm");
        QTest::addColumn<ViewWindow>("expected");
        // Positive years move the window towards older, positive mm deeper; here 100 years older
        // and 50 mm up.
        QTest::newRow("inside") << ViewWindow{600, 400, 100, 300} << 100.0 << -50.0 << ViewWindow{700, 500, 50, 250};
        // Just 400 of the 900 years are available. The window stops at 1000 and keeps its span of
        // 200 years.
        QTest::newRow("stops at the oldest year") << ViewWindow{600, 400, 100, 300} << 900.0 << 0.0
                                                  << ViewWindow{1000, 800, 100, 300};
        QTest::newRow("stops at the top") << ViewWindow{600, 400, 100, 300} << 0.0 << -500.0
                                          << ViewWindow{600, 400, 0, 200};
        QTest::newRow("whole does not move") << ViewWindow{1000, 0, 0, 1000} << 50.0 << 50.0
                                             << ViewWindow{1000, 0, 0, 1000};
    }
    void pan() {
        QFETCH(ViewWindow, view);
        QFETCH(double, years);
        QFETCH(double, mm);
        QFETCH(ViewWindow, expected);
        QCOMPARE(PanBy(view, kLimits, years, mm), expected);
    }

    void rect_data() {
        QTest::addColumn<QList<double>>("corners");
        QTest::addColumn<ViewWindow>("expected");
        // The list holds year, depth, year, depth of two opposite corners. The larger year becomes
        // the older edge and the smaller depth the top.
        QTest::newRow("any corner order") << QList<double>{200, 900, 700, 100} << ViewWindow{700, 200, 100, 900};
        // Both spans are zero, so each grows about its middle to the smallest allowed: 1 year and
        // 50 mm.
        QTest::newRow("a line grows to one cell") << QList<double>{300, 500, 300, 500}
                                                   << ViewWindow{300.5, 299.5, 475, 525};
        QTest::newRow("beyond the data") << QList<double>{-100, -50, 1200, 2000} << ViewWindow{1000, 0, 0, 1000};
    }
    void rect() {
        QFETCH(QList<double>, corners);
        QFETCH(ViewWindow, expected);
        QCOMPARE(ZoomToRect(kLimits, corners[0], corners[1], corners[2], corners[3]), expected);
    }

    void history() {
        ViewHistory h;
        const Views whole{{1000, 0, 0, 1000}}, a{{700, 200, 125, 625}}, b{{500, 300, 200, 400}};
        QVERIFY(!h.canGoBack());
        // With nothing stored, back() hands the current view back unchanged.
        QCOMPARE(h.back(whole), whole);
        h.push(whole);
        h.push(a);
        h.push(a);
        // The argument is the view now shown, and a step back has to change it. After pushing
        // whole, a, a, going back from b gives a, and from a gives whole: the repeated a costs no
        // step of its own.
        QCOMPARE(h.back(b), a);
        QCOMPARE(h.back(a), whole);
        QVERIFY(!h.canGoBack());
    }

    // A long session keeps the latest kMaxSteps views, in order; the
    // oldest are gone.
    void historyIsBounded() {
        ViewHistory h;
        const std::size_t steps = ViewHistory::kMaxSteps + 250;
        const auto view = [](std::size_t i) { return Views{{1000.0 - double(i) * 0.5, 0, 0, 1000}}; };
        for (std::size_t i = 0; i < steps; ++i) h.push(view(i));
        QCOMPARE(h.size(), ViewHistory::kMaxSteps);
        // The condition compares before it decrements, so i runs from steps - 1 down to 250, the
        // oldest view kept. view(steps) was not pushed, so the current view differs from every
        // stored one.
        for (std::size_t i = steps; i-- > steps - ViewHistory::kMaxSteps;) QCOMPARE(h.back(view(steps)), view(i));
        QVERIFY(!h.canGoBack());
    }
};

QTEST_GUILESS_MAIN(TestViewZoom)
#include "tst_viewzoom.moc"
