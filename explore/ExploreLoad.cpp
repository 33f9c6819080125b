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

namespace {

// Where one file's cells lie in its data set: the coordinates of the whole
// data set, and the one run of shown columns (from firstShown, 1-based) and
// the rows the file fills.
struct FileLayout {
    std::vector<double> years;
    std::vector<DepthSpan> columns;
    std::int64_t rows = 0, cols = 0;
    std::int64_t firstShown = 0, count = 0, firstFileCol = 0;
    std::int64_t fileRows = 0;
};

FileLayout LayOut(const ProgramState& state, const std::string& path, const DataHeader& header, std::int64_t shownCols) {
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
    FileLayout l;
    l.rows = std::max(state.TotalRows, 0);
    l.cols = whole->MaxNoCols;
    if (l.rows * l.cols > kMaxExploreCells)
        throw PelorinError("The data set has too many cells to explore (more than 64 million)", path, 0, PelorinError::Kind::Refused);

    l.years.resize(static_cast<std::size_t>(l.rows));
    for (std::int64_t r = 0; r < l.rows; ++r) l.years[static_cast<std::size_t>(r)] = static_cast<double>(place.yearOfRow(r + 1));
    l.columns.resize(static_cast<std::size_t>(l.cols));
    for (std::int64_t c = 0; c < l.cols; ++c)
        l.columns[static_cast<std::size_t>(c)] = {static_cast<double>(c) * colSize, static_cast<double>(c + 1) * colSize};
    for (std::int64_t s = 1; s <= l.cols; ++s) {
        const std::int64_t f = place.fileColumnAt(s);
        if (f == 0) continue;
        if (l.count == 0) {
            l.firstShown = s;
            l.firstFileCol = f;
        }
        ++l.count;
    }
    l.fileRows = std::min<std::int64_t>(place.fileRows, l.rows);
    return l;
}

// A shorter or narrower file leaves cells it does not hold.
void MarkHeld(ExploreDataSet& set, const FileLayout& l) {
    if (l.fileRows < l.rows || l.count < l.cols) set.setHeld(0, l.fileRows, l.firstShown - 1, l.count);
}

// The wider file's column count: the scan leaves it in MaxNoCols, which
// Special Effects may since have narrowed; the headers tell it again.
std::int64_t ShownColumns(const ProgramState& state) {
    std::int64_t shownCols = 0;
    for (const std::string* path : {&state.DataFileName1, &state.DataFileName2}) {
        if (path->empty()) continue;
        CellReader probe(state, *path);
        shownCols = std::max<std::int64_t>(shownCols, probe.header().noCols);
    }
    return shownCols;
}

// Makes data set 1 and, with two files, data set 2 by `load(path, units,
// set)`. Two files, two cores: each file is read by its own reader on its
// own thread, so neither reads more than one file. Without a second thread
// (the system's limit) this one reads both, one after the other.
template <typename Load>
ExploreData LoadBoth(const ProgramState& state, const Load& load) {
    ExploreData data;
    if (state.DataFileName2.empty()) {
        data.set1 = load(state.DataFileName1, state.Eenheden1, 0);
        return data;
    }
    std::exception_ptr failed2;
    const auto readSecond = [&] {
        try {
            data.set2 = load(state.DataFileName2, state.Eenheden2, 1);
        } catch (...) {
            failed2 = std::current_exception();
        }
    };
    std::optional<std::thread> second = TryStartThread(readSecond);
    std::exception_ptr failed1;
    try {
        data.set1 = load(state.DataFileName1, state.Eenheden1, 0);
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

}  // namespace

ExploreDataSet LoadExploreDataSet(const ProgramState& state, const std::string& path, const std::string& units,
                                  std::int64_t shownCols) {
    CellReader reader(state, path);
    FileLayout l = LayOut(state, path, reader.header(), shownCols);
    const std::int64_t rows = l.rows, cols = l.cols, count = l.count, fileRows = l.fileRows;
    const std::int64_t firstShown = l.firstShown, firstFileCol = l.firstFileCol;

    std::vector<double> values(static_cast<std::size_t>(rows * cols), Missing);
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
    ExploreDataSet set(FileNameOf(path), units, std::move(l.years), std::move(l.columns), std::move(values));
    MarkHeld(set, l);
    return set;
}

ExploreData ExploreCoordinates(const ProgramState& state) {
    const std::int64_t shownCols = ShownColumns(state);
    const auto coordinates = [&](const std::string& path, const std::string& units, int) {
        CellReader reader(state, path);
        FileLayout l = LayOut(state, path, reader.header(), shownCols);
        ExploreDataSet set(FileNameOf(path), units, std::move(l.years), std::move(l.columns), ExploreDataSet::KeptCells{});
        MarkHeld(set, l);
        return set;
    };
    ExploreData data;
    data.set1 = coordinates(state.DataFileName1, state.Eenheden1, 0);
    if (!state.DataFileName2.empty()) data.set2 = coordinates(state.DataFileName2, state.Eenheden2, 1);
    return data;
}

ExploreData LoadExploreCells(const ProgramState& state, const CellRegion& wanted1, const CellRegion& wanted2,
                             const KeptColumns* kept1, const KeptColumns* kept2) {
    const std::int64_t shownCols = ShownColumns(state);
    return LoadBoth(state, [&](const std::string& path, const std::string& units, int which) {
        const CellRegion& wanted = which == 0 ? wanted1 : wanted2;
        const KeptColumns* scanned = which == 0 ? kept1 : kept2;
        if (scanned && scanned->cut) scanned = nullptr;
        CellReader reader(state, path);
        FileLayout l = LayOut(state, path, reader.header(), shownCols);
        ExploreDataSet::KeptCells kept;
        kept.firstCol = std::clamp<std::int64_t>(wanted.firstCol, 0, l.cols);
        kept.colCount = std::clamp<std::int64_t>(wanted.colCount, 0, l.cols - kept.firstCol);
        for (std::int64_t r : wanted.rows)
            if (r >= 0 && r < l.rows && (kept.rows.empty() || r > kept.rows.back())) kept.rows.push_back(r);
        kept.values.assign(kept.rows.size() * static_cast<std::size_t>(kept.colCount), Missing);
        // The kept columns the file fills, as file columns.
        const std::int64_t from = std::max(kept.firstCol, l.firstShown - 1);
        const std::int64_t to = std::min(kept.firstCol + kept.colCount, l.firstShown - 1 + l.count);
        const std::int64_t fileFrom = l.firstFileCol + (from - (l.firstShown - 1));
        const std::int64_t fileTo = fileFrom + (to - from);
        // The same run as the scan kept it: its columns, from 1.
        const std::int64_t keptFrom = scanned ? std::max(fileFrom, scanned->firstCol) : 0;
        const std::int64_t keptTo = scanned ? std::min(fileTo, scanned->firstCol + scanned->colCount) : 0;
        for (std::size_t k = 0; from < to && k < kept.rows.size() && kept.rows[k] < l.fileRows; ++k) {
            const std::int64_t row = kept.rows[k];
            double* out = kept.values.data() + k * static_cast<std::size_t>(kept.colCount);
            const bool inScan =
                scanned && ((keptFrom == fileFrom && keptTo == fileTo) ||
                            !std::binary_search(wanted.wideRows.begin(), wanted.wideRows.end(), row));
            if (inScan) {
                // Rows past those the scan read are not in the file.
                if (row >= scanned->rows) break;
                for (std::int64_t c = keptFrom; c < keptTo; ++c)
                    out[c - fileFrom + (from - kept.firstCol)] =
                        scanned->values[static_cast<std::size_t>(row * scanned->colCount + (c - scanned->firstCol))];
                continue;
            }
            reader.row(row + 1, fileFrom,
                        std::span<double>(out + (from - kept.firstCol), static_cast<std::size_t>(to - from)));
        }
        ExploreDataSet set(FileNameOf(path), units, std::move(l.years), std::move(l.columns), std::move(kept));
        MarkHeld(set, l);
        return set;
    });
}

struct ExploreKeep::File {
    std::string path;
    DataHeader header;
    KeptColumns kept;
    std::optional<FileLayout> layout;
};

namespace {

// One file's kept values (every column of each row it holds) placed in its
// data set.
ExploreDataSet PlaceKept(const std::string& path, const std::string& units, FileLayout l, KeptColumns& kept) {
    const std::int64_t rows = l.rows, cols = l.cols;
    const std::int64_t fileRows = std::min(l.fileRows, kept.rows);
    std::vector<double> values;
    if (l.count == cols && l.firstFileCol == 1 && kept.firstCol == 1 && kept.colCount == cols) {
        // The common case: the file fills every column, its rows are the
        // data set's first rows as read.
        values = std::move(kept.values);
        values.resize(static_cast<std::size_t>(fileRows * cols));
        values.resize(static_cast<std::size_t>(rows * cols), Missing);
    } else {
        values.assign(static_cast<std::size_t>(rows * cols), Missing);
        if (l.count > 0) {
            const std::int64_t from = l.firstFileCol - kept.firstCol;
            for (std::int64_t r = 0; r < fileRows; ++r)
                std::copy_n(kept.values.begin() + r * kept.colCount + from, l.count,
                            values.begin() + r * cols + (l.firstShown - 1));
        }
        std::vector<double>().swap(kept.values);
    }
    ExploreDataSet set(FileNameOf(path), units, std::move(l.years), std::move(l.columns), std::move(values));
    MarkHeld(set, l);
    return set;
}

}  // namespace

ExploreKeep::ExploreKeep(ProgramState& state) : state_(state), before_(state.scanOptions.keep) {
    state.scanOptions.keep = [this](const std::string& path, const DataHeader& header) {
        auto& f = *files_.emplace_back(std::make_unique<File>());
        f.path = path;
        f.header = header;
        f.kept.colCount = header.noCols;
        if (placed_) {
            f.layout = LayOut(*placed_, path, header, shownCols_);
            f.kept.maxRows = f.layout->fileRows;
        } else {
            // More rows than a data set may hold are refused after the scan.
            f.kept.maxRows = kMaxExploreCells / std::max(header.noCols, 1) + 1;
        }
        return &f.kept;
    };
}

ExploreKeep::ExploreKeep(ProgramState& state, const ProgramState& placed, std::int64_t shownCols)
    : ExploreKeep(state) {
    placed_ = &placed;
    shownCols_ = shownCols;
}

ExploreKeep::~ExploreKeep() { state_.scanOptions.keep = std::move(before_); }

ExploreData ExploreKeep::take(const ProgramState& state) {
    std::int64_t shownCols = 0;
    for (const auto& f : files_) shownCols = std::max<std::int64_t>(shownCols, f->header.noCols);
    const auto place = [&](std::size_t which, const std::string& units) {
        if (which >= files_.size())
            throw PelorinError("The data file was not read", which == 0 ? state.DataFileName1 : state.DataFileName2, 0,
                               PelorinError::Kind::Refused);
        File& f = *files_[which];
        FileLayout l = f.layout ? std::move(*f.layout) : LayOut(state, f.path, f.header, shownCols);
        return PlaceKept(f.path, units, std::move(l), f.kept);
    };
    ExploreData data;
    data.set1 = place(0, state.Eenheden1);
    if (!state.DataFileName2.empty()) data.set2 = place(1, state.Eenheden2);
    files_.clear();
    return data;
}

ExploreData LoadExploreData(const ProgramState& state) {
    const std::int64_t shownCols = ShownColumns(state);
    // The files are scanned again, this time keeping their values, placed
    // by the finished scan in `state`.
    auto scan = std::make_unique<ProgramState>();
    scan->DataFileName1 = state.DataFileName1;
    scan->DataFileName2 = state.DataFileName2;
    scan->scanOptions.twoThreadsFrom = state.scanOptions.twoThreadsFrom;
    ExploreKeep keep(*scan, state, shownCols);
    ScanDataFiles(*scan, !state.DataFileName2.empty(), true);
    return keep.take(state);
}

}  // namespace pelorin
