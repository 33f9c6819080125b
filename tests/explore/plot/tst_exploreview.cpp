#include "explore/plot/ExploreView.h"

#include <QTest>

#include <algorithm>
#include <cmath>
#include <random>

using namespace pelorin;
using namespace std::chrono_literals;

Q_DECLARE_METATYPE(pelorin::ViewWindow)
Q_DECLARE_METATYPE(pelorin::ValueRange)

namespace {

// Map 1: 1000..0 BP over 0..1000 mm in 50 mm cells; map 2 (a shorter,
// shallower set): 800..0 BP over 0..600 mm in 100 mm cells; map 3 (their
// difference, on map 1's cells) as map 1.
const std::vector<ZoomLimits> kMaps{
    {{1000, 0, 0, 1000}, 1.0, 50.0}, {{800, 0, 0, 600}, 1.0, 100.0}, {{1000, 0, 0, 1000}, 1.0, 50.0}};

using Time = ExploreView::Clock::time_point;
Time At(int ms) { return Time(std::chrono::milliseconds(ms)); }

void AllMapsShow(const ExploreView& view, const ViewWindow& window) {
    for (const ViewWindow& v : view.views()) QCOMPARE(v, window);
}

}  // namespace

class TestExploreView : public QObject {
    Q_OBJECT

private slots:
    // Every gesture moves time and depth of every map together, within the
    // extent of all maps.
    void everyMapShowsOneWindow() {
        ExploreView view(kMaps);
        QCOMPARE(view.views().size(), std::size_t(3));
        QCOMPARE(view.limits().whole, (ViewWindow{1000, 0, 0, 1000}));
        QCOMPARE(view.limits().minDepth, 50.0);
        AllMapsShow(view, ViewWindow{1000, 0, 0, 1000});

        view.zoomAbout(400, 250, 0.5);
        AllMapsShow(view, ViewWindow{700, 200, 125, 625});
        view.wheel(400, 250, -1, At(0));  // out: 1 / 0.8 about the same point
        AllMapsShow(view, ZoomAbout(ViewWindow{700, 200, 125, 625}, view.limits(), 400, 250, std::pow(0.8, -1.0)));
        view.zoomToRect(300, 900, 500, 700);
        AllMapsShow(view, ViewWindow{500, 300, 700, 900});
        // A pan is taken from its start, not added up step by step, and
        // stops at the data's edge.
        view.startPan();
        view.panBy(100, 50);
        view.panBy(200, 200);
        view.endPan();
        AllMapsShow(view, ViewWindow{700, 500, 800, 1000});
        QVERIFY(view.back());
        AllMapsShow(view, ViewWindow{500, 300, 700, 900});
        view.home();
        AllMapsShow(view, ViewWindow{1000, 0, 0, 1000});
        // The panes: the profile through the shown depths, the series
        // through the shown years.
        view.show(ViewWindow{600, 100, 200, 400});
        QCOMPARE(view.profileWindow(), (ViewWindow{1000, 0, 200, 400}));
        QCOMPARE(view.seriesWindow(), (ViewWindow{600, 100, 0, 1000}));
    }

    void wheelGesture_data() {
        QTest::addColumn<QList<int>>("notchTimes");  // ms; -1: a click on the map between
        QTest::addColumn<int>("backSteps");
        QTest::newRow("one notch") << QList<int>{0} << 1;
        QTest::newRow("a quick turn") << QList<int>{0, 100, 250, 600} << 1;
        QTest::newRow("two turns") << QList<int>{0, 100, 501, 600} << 2;
        QTest::newRow("a click between") << QList<int>{0, 100, -1, 150} << 2;
        QTest::newRow("three slow notches") << QList<int>{0, 401, 802} << 3;
    }
    // One wheel gesture is one Back step; the steps return the views before
    // each gesture.
    void wheelGesture() {
        QFETCH(QList<int>, notchTimes);
        QFETCH(int, backSteps);
        ExploreView view(kMaps);
        std::vector<ViewWindow> beforeGesture;
        std::optional<Time> last;
        for (int t : notchTimes) {
            if (t < 0) {
                view.setPoint(500, 500);
                last.reset();
                continue;
            }
            if (!SameWheelGesture(last, At(t))) beforeGesture.push_back(view.shown());
            view.wheel(500, 500, 1, At(t));
            last = At(t);
        }
        QCOMPARE(int(beforeGesture.size()), backSteps);
        for (int i = backSteps - 1; i >= 0; --i) {
            QVERIFY(view.back());
            QCOMPARE(view.shown(), beforeGesture[std::size_t(i)]);
        }
        QVERIFY(!view.back());
    }

    void sameGesture_data() {
        QTest::addColumn<int>("last");  // -1: no gesture going on
        QTest::addColumn<int>("now");
        QTest::addColumn<bool>("same");
        QTest::newRow("first notch") << -1 << 0 << false;
        QTest::newRow("at once") << 0 << 0 << true;
        QTest::newRow("at the limit") << 1000 << 1400 << true;
        QTest::newRow("just after") << 1000 << 1401 << false;
        QTest::newRow("clock gone back") << 1000 << 900 << false;
    }
    void sameGesture() {
        QFETCH(int, last);
        QFETCH(int, now);
        QFETCH(bool, same);
        QCOMPARE(SameWheelGesture(last < 0 ? std::nullopt : std::optional<Time>(At(last)), At(now)), same);
    }

    void pointAndPins() {
        ExploreView view(kMaps);
        QVERIFY(!view.pinProfile());
        QVERIFY(!view.pinSeries());
        for (int i = 0; i < ExploreView::kMaxPins; ++i) {
            view.setPoint(100 + i, 50);
            QVERIFY(view.pinProfile());
            QVERIFY(view.pinSeries());  // the same depth each time: pinned once
        }
        QCOMPARE(view.profilePins().size(), std::size_t(ExploreView::kMaxPins));
        QCOMPARE(view.seriesPins(), std::vector<double>{50});
        view.setPoint(999, 75);
        QVERIFY(!view.pinProfile());
        QVERIFY(view.pinSeries());
        QCOMPARE(view.point(), std::make_optional(std::make_pair(999.0, 75.0)));
        // Pins and the point survive zoom and Back.
        view.zoomAbout(500, 500, 0.5);
        view.back();
        QCOMPARE(view.seriesPins(), (std::vector<double>{50, 75}));
        view.clearProfilePins();
        QVERIFY(view.profilePins().empty());
    }
};

QTEST_GUILESS_MAIN(TestExploreView)
#include "tst_exploreview.moc"
