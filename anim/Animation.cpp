#include "Animation.h"

#include "Axes.h"
#include "CellColor.h"
#include "DataFile.h"
#include "LegendFile.h"
#include "LegendStrip.h"
#include "NumberText.h"
#include "PelorinError.h"
#include "TextReader.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pelorin {

namespace {

constexpr double kPlainColSize = 50.0;  // mm per column when a file has no header

// A data file as a run holds it: open from the layout test to the end of the
// run, standing at its first matrix value when it is headed.
struct AnimFile {
    std::string path;
    std::unique_ptr<TextReader> reader;
    DataHeader header;  // headed, counts and thickness; zero counts when plain

    double thickness() const { return header.headed ? header.colSize : kPlainColSize; }
};

AnimFile OpenAnimFile(const std::string& path) {
    AnimFile file;
    file.path = path;
    file.reader = std::make_unique<TextReader>(path);
    // The layout test is made here, not inside ReadDataHeader: a plain file is
    // never animated, so its column count (which may not exist) is not needed.
    if (IsHeadedFirstLine(file.reader->readRestOfLine())) {
        file.reader->rewind();
        file.header = ReadDataHeader(*file.reader);
    } else {
        file.header = DataHeader{};
        file.header.noRows = 0;
    }
    // The grids hold MaxCols x MaxRows; a larger data set is refused before
    // anything is loaded rather than written past them.
    if (file.header.headed && (file.header.noCols > MaxCols || file.header.noRows > MaxRows)) {
        throw PelorinError("The data file declares " + std::to_string(file.header.noCols) +
                               " columns and " + std::to_string(file.header.noRows) +
                               " rows; the animation holds at most " + std::to_string(MaxCols) +
                               " columns and " + std::to_string(MaxRows) + " rows",
                           path);
    }
    return file;
}

// Reads the matrix of a headed file into `grid`. The part of the grid the data
// set covers is set to Missing first, so cells a faulty matrix leaves unread
// show as missing; the rest of the grid is not touched (it is never read for
// this data set, and leaving it alone keeps a small data set from mapping the
// whole grid into memory).
void LoadGrid(AnimFile& file, DataGrid& grid) {
    const int cols = file.header.noCols;
    const int rows = file.header.noRows;
    grid.fill(cols, rows, Missing);
    TextReader& reader = *file.reader;
    try {
        for (int row = 1; row <= rows; ++row) {
            for (int col = 1; col <= cols; ++col) grid.at(col, row) = reader.readReal();
            reader.skipLine();
        }
    } catch (const PelorinError&) {
        // A faulty matrix ends its reading quietly; the rest stays Missing.
    }
}

// Position of the progress bar after `row`: 0 before the time window, 100
// from its end on, in between the share of the window passed.
int ProgressAt(std::int64_t row, std::int64_t totalRows, std::int64_t minNoRows, std::int64_t maxNoRows) {
    if (row <= totalRows - maxNoRows) return 0;
    if (row >= totalRows - minNoRows) return 100;
    return RoundToInt(static_cast<double>((row - (totalRows - maxNoRows)) * 100) /
                      static_cast<double>(maxNoRows - minNoRows));
}

// Marks the view as animating for the length of a run, also when it ends with
// an error. A run started from inside another one (a batch run at an
// activation during a frame) leaves the outer run's flags as they were, so a
// close request made meanwhile still reaches the outer run.
class AnimatingScope {
public:
    explicit AnimatingScope(MainView& view) : view_(view), outer_(!view.animating) {
        if (outer_) view_.stopRequested = false;
        view_.animating = true;
    }
    ~AnimatingScope() {
        if (outer_) view_.animating = false;
    }
    AnimatingScope(const AnimatingScope&) = delete;
    AnimatingScope& operator=(const AnimatingScope&) = delete;

private:
    MainView& view_;
    bool outer_;
};

}  // namespace

void Do_bttnShowAnimClick(ProgramState& state, MainView& view, Platform& platform,
                          const std::optional<std::string>& legendPath) {
    AnimatingScope scope(view);

    // Other handlers run at every shown frame and may change the state (a new
    // scan, another window setting); the run keeps its own copies, so it
    // stays consistent and never indexes past the data it loaded.
    const bool twoGraphs = view.itemIndex == 1;
    const std::string file1Name = state.DataFileName1;
    const std::string file2Name = twoGraphs ? state.DataFileName2 : std::string();
    if (file1Name.empty())
        throw PelorinError("No data file is selected: select the data file(s) before \"Show animation\"");
    if (twoGraphs && file2Name.empty())
        throw PelorinError("No second data file is selected: select both data files before \"Show animation\"");

    const int minNoCols = state.MinNoCols;
    const int maxNoCols = state.MaxNoCols;
    const std::int64_t totalRows = state.TotalRows;
    const std::int64_t minNoRows = state.MinNoRows;
    const std::int64_t maxNoRows = state.MaxNoRows;
    const int yearStep = std::max(state.YearStep, 1);
    const int delayStep = std::max(state.DelayStep, 0);
    const bool contLeg = state.ContLeg;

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

    view.Label4 = std::to_string(minNoRows);
    view.Label3 = std::to_string(maxNoRows);
    view.Label3Visible = true;
    view.Label4Visible = true;
    platform.repaintNow();

    std::array<ColorRec, MaxLegend + 1> legend{};
    int noLegend = 0;
    if (!contLeg) {
        ReadLegend(legendPath.value_or(LegendPath(file1Name)), state);
        legend = state.Legend;
        noLegend = std::clamp(state.NoLegend, 0, MaxLegend);
        ShowLegend(view.Image3.canvas, state, state.NoLegend);
    } else {
        ShowContLegend(view.Image3.canvas, state, twoGraphs);
    }
    platform.repaintNow();
    const CellColorRule colour1 =
        contLeg ? CellColorRule::Grey(state.MinValue, state.MaxValue) : CellColorRule::Classes(legend.data(), noLegend);
    const CellColorRule colour2 =
        contLeg ? CellColorRule::Grey(state.MinValue2, state.MaxValue2) : CellColorRule::Classes(legend.data(), noLegend);

    // The headers are read before the pictures are drawn: the depth axes need
    // each file's column thickness, and their counts decide whether the data
    // fit the grids at all. The pictures appear on screen only at the first
    // frame, so reading them here changes nothing that is seen.
    AnimFile file1 = OpenAnimFile(file1Name);
    std::optional<AnimFile> file2;
    if (twoGraphs) file2 = OpenAnimFile(file2Name);

    Canvas& anim1 = view.imgANIM.canvas;
    Canvas& anim2 = view.imgANIM1.canvas;
    const int hDist = anim1.width() - 45;
    const int depthCols = maxNoCols - minNoCols;
    // An empty depth window has no column height; drawing then shows only the
    // axis origin and a flat frame.
    const double vDist = depthCols > 0 ? (anim1.height() - 40) / static_cast<double>(depthCols) : 0.0;

    const double thickness1 = file1.thickness();
    const double thickness2 = file2 ? file2->thickness() : kPlainColSize;
    ShowDepthAxis(anim1, "DEPTH", thickness1, maxNoCols, vDist);
    ShowDepthAxis(anim2, "DEPTH", thickness2, maxNoCols, vDist);
    view.imgANIM.colSize = thickness1;
    view.imgANIM1.colSize = thickness2;

    const int nameX = anim1.textWidth("DEPTH") + 10;
    anim1.textOut(nameX, 0, FileNameOnly(file1Name));
    if (file2) anim2.textOut(anim2.textWidth("DEPTH") + 10, 0, FileNameOnly(file2Name));

    const int frameRight = hDist + 30;
    const int frameBottom = RoundToInt(depthCols * vDist) + 20;
    ShowFrame(anim1, frameRight, frameBottom);
    ShowFrame(anim2, frameRight, frameBottom);

    // Only headed files carry the row count the grids are loaded by; a plain
    // data file (either of the two) leaves the run at its frames.
    const bool headed = file1.header.headed && (!file2 || file2->header.headed);
    if (!headed) return;

    LoadGrid(file1, state.Grid1);
    if (file2) LoadGrid(*file2, state.Grid2);
    view.progressMin = 0;
    view.progressMax = 100;
    view.progressPos = 0;

    const int noCols1 = file1.header.noCols;
    const int noRows1 = file1.header.noRows;
    const int noCols2 = file2 ? file2->header.noCols : 0;
    const int noRows2 = file2 ? file2->header.noRows : 0;
    const int rows = std::max(noRows1, noRows2);
    const int cols = std::max(noCols1, noCols2);

    // Cell edges are the same in every row: a running sum of VDist from the
    // top of the frame over the shown columns, each end rounded.
    struct CellEdge { int col, y1, y2; };
    std::vector<CellEdge> cells;
    {
        double y2 = 20.0;
        for (int col = 1; col <= cols; ++col) {
            if (col < minNoCols || col > maxNoCols) continue;
            const double y1 = col == minNoCols + 1 ? 20.0 : y2;
            y2 = y1 + vDist;
            cells.push_back({col, RoundToInt(y1), RoundToInt(y2)});
        }
    }
    const int x1 = 30;
    const int x2 = 30 + hDist;

    const DataGrid& grid1 = state.Grid1;
    const DataGrid& grid2 = state.Grid2;
    auto paintProfile = [&](int row) {
        // A data set with fewer rows keeps showing its last row; columns
        // below a data set's depth are missing.
        const int r1 = std::min(row, noRows1);
        const int r2 = std::min(row, noRows2);
        for (const CellEdge& cell : cells) {
            const double s1 = cell.col <= noCols1 && r1 >= 1 ? grid1.at(cell.col, r1) : Missing;
            const Color c1 = colour1(s1);
            anim1.setPenColor(c1);
            anim1.setBrushColor(c1);
            anim1.rectangle(x1, cell.y1, x2, cell.y2);
            if (file2) {
                const double s2 = cell.col <= noCols2 && r2 >= 1 ? grid2.at(cell.col, r2) : Missing;
                const Color c2 = colour2(s2);
                anim2.setPenColor(c2);
                anim2.setBrushColor(c2);
                anim2.rectangle(x1, cell.y1, x2, cell.y2);
            }
        }
    };

    // Every row paints the same cells over the row before it, so what a shown
    // frame displays is the profile of the latest row inside the time window;
    // only that row is painted, not the ones between frames that nobody sees.
    const std::int64_t firstShownRow = std::max<std::int64_t>(totalRows + 1 - maxNoRows, 1);
    const std::int64_t lastShownRow = totalRows + 1 - minNoRows;
    std::int64_t paintedRow = 0;
    auto paintUpTo = [&](int row) {
        const std::int64_t r = std::min<std::int64_t>(row, lastShownRow);
        if (r < firstShownRow || r == paintedRow) return;
        paintProfile(static_cast<int>(r));
        paintedRow = r;
    };

    for (std::int64_t row = yearStep; row <= rows; row += yearStep) {
        paintUpTo(static_cast<int>(row));
        platform.processEvents();
        if (view.stopRequested) return;
        view.progressPos = ProgressAt(row, totalRows, minNoRows, maxNoRows);
        platform.repaintNow();
        platform.sleepMs(delayStep);
    }
    paintUpTo(rows);
}

}  // namespace pelorin
