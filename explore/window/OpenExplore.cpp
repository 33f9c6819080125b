#include "explore/window/ExploreWindow.h"

#include "core/CellReader.h"

#include <algorithm>
#include <numeric>

namespace pelorin {

namespace {

struct FileCells {
    std::unique_ptr<CellReader> reader;
    std::int64_t cols = 0;
};

// One file as the Explore window takes it until the model loads files
// itself: every row the scan counted (row r is year TotalRows + 1 - r), every
// column of the wider file, a narrower headed file at the bottom (at the top
// with AlignTop), a plain one at the top; cells the file lacks are Missing.
ExploreDataSet ReadSet(const ProgramState& state, FileCells& file, std::int64_t shownCols, const std::string& units) {
    const DataHeader& header = file.reader->header();
    const double colSize = header.headed && header.colSize > 0 ? header.colSize : kPlainColSize;
    const std::int64_t rows = state.TotalRows;
    const std::int64_t shift = header.headed && !state.AlignTop ? shownCols - file.cols : 0;
    std::vector<double> years(static_cast<std::size_t>(rows));
    for (std::int64_t r = 0; r < rows; ++r) years[static_cast<std::size_t>(r)] = double(rows - r);
    std::vector<DepthSpan> columns(static_cast<std::size_t>(shownCols));
    for (std::int64_t c = 0; c < shownCols; ++c)
        columns[static_cast<std::size_t>(c)] = {double(c) * colSize, double(c + 1) * colSize};
    std::vector<double> values(static_cast<std::size_t>(rows * shownCols), Missing);
    std::vector<std::int64_t> wanted(static_cast<std::size_t>(rows));
    std::iota(wanted.begin(), wanted.end(), std::int64_t{1});
    file.reader->visitRows(wanted, file.cols, [&](std::int64_t row, std::span<const double> got) {
        double* out = values.data() + (row - 1) * shownCols + shift;
        std::copy(got.begin(), got.end(), out);
    });
    return ExploreDataSet(FileNameOf(file.reader->path()), units, std::move(years), std::move(columns),
                          std::move(values));
}

ExploreData ReadForExplore(const ProgramState& state, bool two) {
    FileCells one{std::make_unique<CellReader>(state, state.DataFileName1), 0};
    one.cols = one.reader->header().noCols;
    FileCells other;
    if (two) {
        other.reader = std::make_unique<CellReader>(state, state.DataFileName2);
        other.cols = other.reader->header().noCols;
    }
    const std::int64_t shown = std::max(one.cols, other.cols);
    ExploreData data;
    data.set1 = ReadSet(state, one, shown, state.Eenheden1);
    if (two) data.set2 = ReadSet(state, other, shown, state.Eenheden2);
    return data;
}

}  // namespace

ExploreWindow* OpenExploreWindow(const ProgramState& state, bool twoSets, ExploreWindow::ApplyToMain apply,
                                 QWidget* parent) {
    auto data = std::make_shared<const ExploreData>(ReadForExplore(state, twoSets));
    std::vector<std::unique_ptr<MapSource>> sets;
    sets.push_back(SetMapSource(data, 1));
    std::unique_ptr<MapSource> difference;
    if (data->twoSets()) {
        sets.push_back(SetMapSource(data, 2));
        difference = DifferenceMapSource(data);
    }
    return new ExploreWindow(std::move(sets), std::move(difference), ColorMap::Classes(state), std::move(apply),
                             parent);
}

}  // namespace pelorin
