#pragma once

#include "core/DataFile.h"
#include "core/FileIdentity.h"
#include "core/ProgramState.h"
#include "core/RowIndex.h"
#include "core/TextReader.h"

#include <cstdint>
#include <exception>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace pelorin {

// Single view: a headed file's plot is first filled with the missing colour
// and a narrower file sits at the bottom (or, with AlignTop, the top).
// Comparison view: a narrower headed file is shifted down and the band above
// it painted missing.
enum class GraphKind { Single, Comparison };

// The one rule between a data set's rows and its years: file row r (from 1)
// is year totalRows + 1 - r, so the last row is year 1 and the first the
// oldest.
constexpr std::int64_t YearOfRow(std::int64_t totalRows, std::int64_t row) { return totalRows + 1 - row; }
constexpr std::int64_t RowOfYear(std::int64_t totalRows, std::int64_t year) { return totalRows + 1 - year; }

// Where a data set's file cells lie under the graphs' shown columns and
// years: the one placement rule. A narrower headed file sits at the bottom of
// the depth window in the comparison view, and in the single view unless
// AlignTop; a wider one shows its first MaxNoCols columns; file row r is year
// TotalRows + 1 - r.
struct CellPlacement {
    std::int64_t colShift = 0;   // shown column = file column + colShift
    std::int64_t shownCols = 0;  // the depth window's last column (MaxNoCols)
    std::int64_t fileCols = 0;   // values per row in the file
    std::int64_t fileRows = 0;   // rows the file may hold (headed: its count; plain: TotalRows)
    std::int64_t totalRows = 0;  // the state's TotalRows
    // Values the view takes from each row: all of them, but only the first
    // MaxNoCols of a wider headed file in the comparison view.
    std::int64_t readCols = 0;
    // Cells painted missing above the file's first column on every row (the
    // comparison view's band); the single view instead fills the whole plot
    // with the missing colour first and starts the file's cells lower.
    std::int64_t missingAbove = 0;
    bool fillMissing = false;

    // The file column painted at shown column `shownCol` (from 1); 0 when
    // nothing of the file is painted there.
    std::int64_t fileColumnAt(std::int64_t shownCol) const;
    // The last file column that is painted.
    std::int64_t lastPaintedColumn() const;
    std::int64_t yearOfRow(std::int64_t row) const { return YearOfRow(totalRows, row); }
    std::int64_t rowOfYear(std::int64_t year) const { return RowOfYear(totalRows, year); }
};
CellPlacement PlaceCells(const ProgramState& state, const DataHeader& header, GraphKind kind);

// Exact values of one scanned data file: doubles as read (Missing, -999, kept
// as such), through the scan's row index where the file is still the file
// scanned (the same identity on the descriptor opened here), and in order
// where it is not.
//
// Rows and columns count from 1 in file coordinates. A cell the file does not
// hold (past its rows or columns, after a damaged value that ends a headed
// matrix as the graphs forgive it) reads as Missing. A damaged value of a
// plain file throws PelorinError, as the graphs do.
class CellReader {
public:
    CellReader(const ProgramState& state, const std::string& path);
    // Without a program state: `indexes` (may be null) lists the scans' indexes.
    CellReader(const std::string& path, const RowIndexes* indexes);
    // Takes over an open reader of the file (rewound here).
    CellReader(std::unique_ptr<TextReader> reader, const RowIndexes* indexes);

    const DataHeader& header() const { return header_; }
    const std::string& path() const { return reader_->path(); }
    // True while the scan's row index of this very file is used.
    bool indexed() const { return index_ != nullptr; }

    double cell(std::int64_t row, std::int64_t col);
    void row(std::int64_t row, std::int64_t firstCol, std::span<double> out);     // out.size() columns
    void column(std::int64_t col, std::int64_t firstRow, std::span<double> out);  // out.size() rows
    void block(std::int64_t firstRow, std::int64_t firstCol, std::int64_t nRows, std::int64_t nCols,
               std::span<double> out);  // row-major

    // The streaming form: for each row of `rows` (ascending, from 1) that the
    // file holds, calls f(row, values) with the row's first `perRow` values,
    // each row read as `perRow` values and a line end, the way a view taking
    // fewer values than a row holds reads it. Where a damaged value ends a
    // headed matrix, the row it lies in is handed over with the values before
    // it, and no row after. Only the rows asked for and those between them
    // that the index cannot jump over are read.
    template <typename Rows, typename F>
    void visitRows(const Rows& rows, std::int64_t perRow, F&& f) {
        for (const auto r : rows) {
            const std::int64_t row = static_cast<std::int64_t>(r);
            if (!toRow(row, perRow)) {
                if (passedEnd(row, perRow)) return;
                continue;
            }
            const std::int64_t got = readRow(row, perRow);
            f(row, std::span<const double>(values_.data(), static_cast<std::size_t>(got)));
            throwPending();
            if (got < perRow) return;
        }
    }

    // Reads a plain file on to its end after the rows visited, so that a
    // damaged value anywhere in it is reported as the graphs report it; the
    // rows the scan's index vouches for are not read again. Nothing for a
    // headed file, whose matrix ends quietly.
    void readToEnd(std::int64_t perRow);

private:
    void open(const RowIndexes* indexes);
    bool indexUsable(std::int64_t perRow) const;
    // Brings the reader to the start of `row` read as rows of `perRow`
    // values; false when the file does not hold that row.
    bool toRow(std::int64_t row, std::int64_t perRow);
    // True when no row at or after `row` exists.
    bool passedEnd(std::int64_t row, std::int64_t perRow) const;
    // Reads the row the reader stands at into values_; the values read
    // (fewer than perRow where a damaged value ends a headed matrix).
    std::int64_t readRow(std::int64_t row, std::int64_t perRow);
    void skipRow(std::int64_t perRow);
    // A plain file's read error, raised once the values before it are handed over.
    void throwPending();
    // Values of file row `row`, columns 1..noCols, Missing where not held.
    const double* fileRow(std::int64_t row);

    std::unique_ptr<TextReader> reader_;
    DataHeader header_;
    std::shared_ptr<const RowIndex> index_;
    RowIndex::Place matrixStart_;
    std::int64_t perRow_ = -1;  // the row reading the places below hold for
    std::int64_t at_ = 0;       // the row whose start the reader stands at; 0: unknown
    std::int64_t ended_ = 0;    // the row a damaged value ended a headed matrix in; 0: none seen
    std::int64_t lastRow_ = 0;  // the last row of a plain file, once its end is seen; 0: unknown
    std::vector<double> values_;
    std::exception_ptr pending_;
    std::int64_t cachedRow_ = 0;  // the file row fileRow() last returned; 0: none
    std::vector<double> cached_;
};

}  // namespace pelorin
