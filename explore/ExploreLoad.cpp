#include "explore/ExploreModel.h"

#include "core/CellReader.h"
#include "core/Constants.h"
#include "core/PelorinError.h"
#include "core/Threads.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>
#include <optional>
#include <thread>

namespace pelorin {

namespace {

// Rows read at a time: large enough that a call costs nothing beside its
// values, small enough to stay in the cache on the way to the data set.
constexpr std::int64_t kRowsPerBlock = 1024;

// 64 million cells (half a gigabyte of doubles) per data set: more than three
// times a file of 200 columns x 100,000 rows, and a bound on what a header
// that declares far more rows than its file holds can ask for.
constexpr std::int64_t kMaxExploreCells = std::int64_t{1} << 26;

}  // namespace

ExploreDataSet LoadExploreDataSet(const ProgramState& state, const std::string& path, const std::string& units,
                                  std::int64_t shownCols) {
    CellReader reader(state, path);
    const DataHeader& header = reader.header();
    const double colSize = header.headed ? header.colSize : kPlainColSize;
    if (!(colSize > 0.0) || !std::isfinite(colSize))
        throw PelorinError("The column thickness must be above 0 for the data's depths", path, 0, PelorinError::Kind::BadData);

    // The single graph's placement over the whole extent: every column of
    // the wider file, every row of the scan.
    const auto whole = std::make_unique<ProgramState>();
    whole->TotalRows = state.TotalRows;
    whole->MaxNoRows = state.TotalRows;
    whole->MaxNoCols = static_cast<int>(std::max<std::int64_t>(shownCols, header.noCols));
    whole->AlignTop = state.AlignTop;
    const CellPlacement place = PlaceCells(*whole, header, GraphKind::Single);
    const std::int64_t rows = std::max(state.TotalRows, 0);
    const std::int64_t cols = whole->MaxNoCols;
    if (rows * cols > kMaxExploreCells)
        throw PelorinError("The data set has too many cells to explore (more than 64 million)", path, 0, PelorinError::Kind::Refused);

    std::vector<double> years(static_cast<std::size_t>(rows));
    for (std::int64_t r = 0; r < rows; ++r) years[static_cast<std::size_t>(r)] = static_cast<double>(place.yearOfRow(r + 1));
    std::vector<DepthSpan> columns(static_cast<std::size_t>(cols));
    for (std::int64_t c = 0; c < cols; ++c)
        columns[static_cast<std::size_t>(c)] = {static_cast<double>(c) * colSize, static_cast<double>(c + 1) * colSize};

    std::vector<double> values(static_cast<std::size_t>(rows * cols), Missing);
    // The shown columns the file fills: one run from `firstShown`.
    std::int64_t firstShown = 0, count = 0, firstFileCol = 0;
    for (std::int64_t s = 1; s <= cols; ++s) {
        const std::int64_t f = place.fileColumnAt(s);
        if (f == 0) continue;
        if (count == 0) {
            firstShown = s;
            firstFileCol = f;
        }
        ++count;
    }
    const std::int64_t fileRows = std::min<std::int64_t>(place.fileRows, rows);
    if (count > 0 && fileRows > 0) {
        if (count == cols) {
            for (std::int64_t r = 1; r <= fileRows; r += kRowsPerBlock) {
                const std::int64_t n = std::min(kRowsPerBlock, fileRows - r + 1);
                reader.block(r, firstFileCol, n, count,
                             std::span<double>(values).subspan(static_cast<std::size_t>((r - 1) * cols),
                                                               static_cast<std::size_t>(n * cols)));
            }
        } else {
            std::vector<double> block(static_cast<std::size_t>(kRowsPerBlock * count));
            for (std::int64_t r = 1; r <= fileRows; r += kRowsPerBlock) {
                const std::int64_t n = std::min(kRowsPerBlock, fileRows - r + 1);
                const std::span<double> part(block.data(), static_cast<std::size_t>(n * count));
                reader.block(r, firstFileCol, n, count, part);
                for (std::int64_t k = 0; k < n; ++k)
                    std::copy_n(part.begin() + k * count, count,
                                values.begin() + (r - 1 + k) * cols + (firstShown - 1));
            }
        }
    }
    ExploreDataSet set(FileNameOf(path), units, std::move(years), std::move(columns), std::move(values));
    // A shorter or narrower file leaves cells it does not hold.
    if (fileRows < rows || count < cols) set.setHeld(0, fileRows, firstShown - 1, count);
    return set;
}

ExploreData LoadExploreData(const ProgramState& state) {
    // The scan leaves the wider file's column count in MaxNoCols, which
    // Special Effects may since have narrowed; the headers tell it again.
    std::int64_t shownCols = 0;
    for (const std::string* path : {&state.DataFileName1, &state.DataFileName2}) {
        if (path->empty()) continue;
        CellReader probe(state, *path);
        shownCols = std::max<std::int64_t>(shownCols, probe.header().noCols);
    }
    ExploreData data;
    if (state.DataFileName2.empty()) {
        data.set1 = LoadExploreDataSet(state, state.DataFileName1, state.Eenheden1, shownCols);
        return data;
    }
    // Two files, two cores: each file is read by its own reader on its own
    // thread, so neither reads more than one file. Without a second thread
    // (the system's limit) this one reads both, one after the other.
    std::exception_ptr failed2;
    const auto readSecond = [&] {
        try {
            data.set2 = LoadExploreDataSet(state, state.DataFileName2, state.Eenheden2, shownCols);
        } catch (...) {
            failed2 = std::current_exception();
        }
    };
    std::optional<std::thread> second = TryStartThread(readSecond);
    std::exception_ptr failed1;
    try {
        data.set1 = LoadExploreDataSet(state, state.DataFileName1, state.Eenheden1, shownCols);
    } catch (...) {
        failed1 = std::current_exception();
    }
    if (second)
        second->join();
    else
        readSecond();
    if (failed1) std::rethrow_exception(failed1);
    if (failed2) std::rethrow_exception(failed2);
    return data;
}

}  // namespace pelorin
