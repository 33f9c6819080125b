#include "app/workflow/ShowAnimation.h"

#include "anim/Animation.h"
#include "app/workflow/ShowGraphs.h"
#include "core/CellReader.h"
#include "core/PelorinError.h"

#include <algorithm>
#include <array>
#include <future>
#include <optional>

namespace pelorin {

void Do_bttnShowAnimClick(ProgramState& state, MainView& view, Platform& platform,
                          const std::optional<std::string>& legendPath) {
    RunningAction running(view, RunningAction::Animation);

    const bool twoGraphs = view.itemIndex == 1;
    const std::string file1Name = state.DataFileName1;
    const std::string file2Name = twoGraphs ? state.DataFileName2 : std::string();
    if (file1Name.empty())
        throw PelorinError("No data file is selected: select the data file(s) before \"Show animation\"", {}, 0,
                           PelorinError::Kind::Refused);
    if (twoGraphs && file2Name.empty())
        throw PelorinError("No second data file is selected: select both data files before \"Show animation\"", {},
                           0, PelorinError::Kind::Refused);

    // The settings are copied before the first frame lets other handlers run.
    const bool contLeg = state.ContLeg;
    const double minValue = state.MinValue, maxValue = state.MaxValue;
    const double minValue2 = state.MinValue2, maxValue2 = state.MaxValue2;
    AnimationPlan plan = PlanAnimation(state, view.imgANIM.canvas);

    ClearImages(view);
    view.Image1.visible = false;
    view.Image2.visible = false;
    view.Image4.visible = false;
    view.imgBIG.visible = false;
    platform.repaintNow();

    view.imgANIM.visible = true;
    view.imgANIM1.visible = twoGraphs;
    view.ProgressBar1Visible = true;
    view.progressMin = 0;
    view.progressMax = 100;
    view.progressPos = 0;

    view.Label4 = std::to_string(plan.minNoRows);
    view.Label3 = std::to_string(plan.maxNoRows);
    view.Label3Visible = true;
    view.Label4Visible = true;
    platform.repaintNow();

    DrawLegend(state, view, legendPath);
    std::array<ColorRec, MaxLegend + 1> legend{};
    int noLegend = 0;
    if (!contLeg) {
        legend = state.Legend;
        noLegend = std::clamp(state.NoLegend, 0, MaxLegend);
    }
    platform.repaintNow();
    const CellColorRule colour1 =
        contLeg ? CellColorRule::Grey(minValue, maxValue) : CellColorRule::Classes(legend.data(), noLegend);
    const CellColorRule colour2 =
        contLeg ? CellColorRule::Grey(minValue2, maxValue2) : CellColorRule::Classes(legend.data(), noLegend);

    // The headers are read before the pictures are drawn: the depth axes need
    // each file's column thickness, and their counts decide whether the data
    // fit the grids at all. The pictures appear on screen only at the first
    // frame, so reading them here changes nothing that is seen.
    AnimFile file1 = OpenAnimFile(file1Name, &state.rowIndexes);
    std::optional<AnimFile> file2;
    if (twoGraphs) file2 = OpenAnimFile(file2Name, &state.rowIndexes);

    Canvas& anim1 = view.imgANIM.canvas;
    Canvas& anim2 = view.imgANIM1.canvas;
    const double thickness1 = file1.thickness();
    const double thickness2 = file2 ? file2->thickness() : kPlainColSize;
    DrawAnimationFrame(anim1, plan, thickness1, file1Name);
    DrawAnimationFrame(anim2, plan, thickness2, file2 ? file2Name : std::string());
    view.imgANIM.colSize = thickness1;
    view.imgANIM1.colSize = thickness2;

    // Only headed files carry the row count the grids are loaded by; a plain
    // data file (either of the two) leaves the run at its frames.
    const bool headed = file1.header.headed && (!file2 || file2->header.headed);
    if (!headed) return;

    const int rows = std::max(file1.header.noRows, file2 ? file2->header.noRows : 0);
    const int cols = std::max(file1.header.noCols, file2 ? file2->header.noCols : 0);
    PlanCells(plan, cols);
    // Only the rows the frames paint are kept, and only the shown columns.
    // The two files are read side by side; their indexes were looked up
    // when they were opened, on the thread that owns the state.
    std::future<void> second;
    if (file2)
        second = std::async(std::launch::async, [&, keep = plan.rowsToKeep(rows, file2->header.noRows)] {
            LoadGrid(*file2, state.Grid2, keep, plan.maxNoCols);
        });
    LoadGrid(file1, state.Grid1, plan.rowsToKeep(rows, file1.header.noRows), plan.maxNoCols);
    if (second.valid()) second.get();
    view.progressMin = 0;
    view.progressMax = 100;
    view.progressPos = 0;

    // The run paints from its own copies: a run started at a frame loads the
    // state's grids anew.
    const DataGrid grid1 = state.Grid1, grid2 = state.Grid2;
    const ProfileSource source1{&grid1, file1.header.noCols, file1.header.noRows, colour1};
    std::optional<ProfileSource> source2;
    if (file2) source2 = ProfileSource{&grid2, file2->header.noCols, file2->header.noRows, colour2};

    // Every row paints the same cells over the row before it, so what a shown
    // frame displays is the profile of the latest row inside the time window;
    // only that row is painted, not the ones between frames that nobody sees.
    std::int64_t paintedRow = 0;
    auto paintUpTo = [&](std::int64_t row) {
        const std::int64_t r = plan.paintedRow(row);
        if (r == 0 || r == paintedRow) return;
        PaintProfile(anim1, plan, source1, static_cast<int>(r));
        if (source2) PaintProfile(anim2, plan, *source2, static_cast<int>(r));
        paintedRow = r;
    };
    auto frameShown = [&](std::int64_t row) {
        const std::int64_t r = std::min(std::max(row, plan.firstShownRow()), plan.lastShownRow());
        platform.animationFrameShown(YearOfRow(plan.totalRows, r));
    };

    for (std::int64_t row = plan.yearStep; row <= rows; row += plan.yearStep) {
        paintUpTo(row);
        frameShown(row);
        platform.processEvents();
        if (view.stopRequested) return;
        view.progressPos = ProgressAt(row, plan.totalRows, plan.minNoRows, plan.maxNoRows);
        platform.repaintNow();
        platform.sleepMs(plan.delayStep);
    }
    paintUpTo(rows);
    if (rows % plan.yearStep != 0) frameShown(rows);
}

}  // namespace pelorin
