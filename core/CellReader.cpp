/*
 * Reads the numbers of a data file by row and column, through the scan's row index where it fits
 * and in order elsewhere, and works out where those cells land in a view. A read first has toRow
 * place the text reader at a row, then readRow take its values; cells, rows, columns and blocks
 * share a cache of one row on top of that. The place at_ and the ends seen hold for one perRow
 * only, and at_ drops to 0 after a failed read, which forces a seek before the next one. A damaged
 * value ends a headed matrix quietly but raises an error in a plain file.
 */
#include "core/CellReader.h"

#include "core/PelorinError.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace pelorin {

std::int64_t CellPlacement::lastPaintedColumn() const {
    // With 10 shown columns, a 7-column file shifted by 3 paints up to column 7, and an unshifted
    // 12-column file up to 10. The floor of 0 covers a shift beyond the shown columns.
    return std::max<std::int64_t>(0, std::min(readCols, shownCols - colShift));
}

std::int64_t CellPlacement::fileColumnAt(std::int64_t shownCol) const {
    if (shownCol < 1 || shownCol > shownCols) return 0;
    const std::int64_t c = shownCol - colShift;
    return c >= 1 && c <= lastPaintedColumn() ? c : 0;
}

CellPlacement PlaceCells(const ProgramState& state, const DataHeader& header, GraphKind kind) {
    CellPlacement p;
    p.shownCols = state.MaxNoCols;
    p.fileCols = header.noCols;
    p.fileRows = header.headed ? header.noRows : state.TotalRows;
    p.totalRows = state.TotalRows;
    p.readCols = header.noCols;
    // 10 shown columns and 7 in the file give 3; a wider file gives 0, never a negative shift.
    const std::int64_t narrower = std::max<std::int64_t>(std::int64_t{state.MaxNoCols} - header.noCols, 0);
    if (header.headed && kind == GraphKind::Comparison) {
        // A wider file shows its first MaxNoCols columns and reads no more.
        p.colShift = narrower;
        p.missingAbove = narrower;
        p.readCols = std::max<std::int64_t>(0, std::min<std::int64_t>(header.noCols, state.MaxNoCols));
    } else if (header.headed) {
        p.fillMissing = true;
        if (!state.AlignTop) p.colShift = narrower;
    }
    return p;
}

CellReader::CellReader(const ProgramState& state, const std::string& path) : CellReader(path, &state.rowIndexes) {}

CellReader::CellReader(const std::string& path, const RowIndexes* indexes)
    : reader_(std::make_unique<TextReader>(path)) {
    open(indexes);
}

CellReader::CellReader(std::unique_ptr<TextReader> reader, const RowIndexes* indexes) : reader_(std::move(reader)) {
    open(indexes);
}

void CellReader::open(const RowIndexes* indexes) {
    header_ = ReadDataHeader(*reader_);
    // Must follow the header read: without a usable index, toRow comes back to this place to count
    // rows from 1.
    matrixStart_ = {reader_->offset(), reader_->line()};
    // The index is trusted only for the file this descriptor reads: a file
    // changed or replaced since its scan is read in order.
    FileIdentity id;
    if (indexes && reader_->identity(id)) index_ = indexes->find(reader_->path(), id);
    // The listed places were cut for the index's own row width, so an index that disagrees with
    // the header just read would lead to wrong rows.
    if (index_ && (index_->headed != header_.headed || index_->noCols != header_.noCols)) index_.reset();
}

bool CellReader::indexUsable(std::int64_t perRow) const {
    // The index lists the scan's rows of noCols values; a reading taking
    // fewer values per row meets the same rows only when each sits on one line.
    return index_ && (perRow == index_->noCols || (index_->oneLinePerRow && perRow > 0));
}

bool CellReader::passedEnd(std::int64_t row, std::int64_t perRow) const {
    // An end seen with another perRow says nothing here, as a different count of values can cut
    // the same text into different rows.
    if (perRow != perRow_) return false;
    if (header_.headed) return row > header_.noRows || (ended_ > 0 && row > ended_);
    return lastRow_ > 0 && row > lastRow_;
}

void CellReader::skipRow(std::int64_t perRow) {
    // Values are counted, not lines, because a row may run over several lines. A damaged value in
    // a skipped row therefore still throws.
    for (std::int64_t k = 0; k < perRow; ++k) reader_->readReal();
    reader_->skipLine();
}

bool CellReader::toRow(std::int64_t row, std::int64_t perRow) {
    if (perRow != perRow_) {
        perRow_ = perRow;
        at_ = ended_ = lastRow_ = 0;
    }
    if (row < 1) return false;
    if (passedEnd(row, perRow)) return false;
    try {
        const bool usable = indexUsable(perRow);
        if (usable && row <= index_->completeRows) {
            if (at_ != row) {
                std::int64_t listed = 0;
                const RowIndex::Place start = index_->startAtOrBefore(row, listed);
                // Seeks only when that saves reading. For row 50 with row 33 listed, a reader at
                // row 40 just skips on, while one at row 20 or 60 goes to 33 first.
                if (at_ == 0 || at_ > row || at_ < listed) {
                    reader_->seek(start.offset, start.line);
                    at_ = listed;
                }
                for (; at_ < row; ++at_) skipRow(perRow);
            }
            return true;
        }
        // Past the rows the scan read completely, or without an index: in order.
        if (at_ == 0 || at_ > row || (usable && at_ <= index_->completeRows)) {
            if (usable) {
                // The scan's complete rows need no second reading, so counting resumes at the
                // first row after them.
                reader_->seek(index_->next.offset, index_->next.line);
                at_ = index_->completeRows + 1;
            } else {
                reader_->seek(matrixStart_.offset, matrixStart_.line);
                at_ = 1;
            }
        }
        for (; at_ < row; ++at_) {
            if (!header_.headed && at_ > 1 && reader_->atEof()) {
                lastRow_ = at_ - 1;
                return false;
            }
            // Once the data has ended, rows without values read nothing.
            if (header_.headed && perRow == 0 && reader_->atEof()) {
                at_ = row;
                break;
            }
            skipRow(perRow);
        }
        // A plain file ends where nothing follows a row.
        if (!header_.headed && row > 1 && reader_->atEof()) {
            lastRow_ = row - 1;
            return false;
        }
        return true;
    } catch (const PelorinError& e) {
        // at_ still names the row being skipped when the damage was met. If that is row 7 on the
        // way to row 10, ended_ becomes 7: rows from 8 on are refused at once, while row 7 can
        // still be asked for and yields the values before the damage.
        const std::int64_t failed = at_;
        at_ = 0;
        // Only bad data ends a matrix quietly; a file that cannot be read
        // is no damaged matrix.
        if (!header_.headed || e.kind() != PelorinError::Kind::BadData) throw;
        // A damaged matrix ends at the row that holds the damage.
        ended_ = failed;
        return false;
    }
}

std::int64_t CellReader::readRow(std::int64_t row, std::int64_t perRow) {
    std::int64_t k = 0;
    try {
        // values_ is kept between rows and grows to 64, 192, 448 and so on, capped at perRow, so
        // only the first k entries belong to this row.
        for (; k < perRow; ++k) {
            // Grows with the values found, not with what a header declares.
            if (static_cast<std::size_t>(k) == values_.size())
                values_.resize(std::min<std::size_t>(static_cast<std::size_t>(perRow), values_.size() * 2 + 64));
            values_[static_cast<std::size_t>(k)] = reader_->readReal();
        }
        reader_->skipLine();
        at_ = row + 1;
    } catch (const PelorinError& e) {
        at_ = 0;
        // The error is kept, not thrown, so that the caller can first hand over the k values
        // already read; it must call throwPending afterwards.
        if (!header_.headed || e.kind() != PelorinError::Kind::BadData) pending_ = std::current_exception();
        else ended_ = row;
    }
    return k;
}

void CellReader::throwPending() {
    // The exchange empties pending_ before the throw, so one error is raised once and does not
    // resurface on a later row.
    if (pending_) std::rethrow_exception(std::exchange(pending_, nullptr));
}

void CellReader::readToEnd(std::int64_t perRow) {
    if (header_.headed) return;
    // No file reaches this row number, so toRow skips on until the end of the file sets lastRow_
    // or a damaged value throws. With the end already known it returns at once.
    toRow(std::numeric_limits<std::int64_t>::max(), perRow);
}

const double* CellReader::fileRow(std::int64_t row) {
    if (cachedRow_ != row) {
        cached_.clear();
        // Cleared before the read, so that a throw leaves no half-read row marked as cached.
        cachedRow_ = 0;
        if (toRow(row, header_.noCols)) {
            const std::int64_t got = readRow(row, header_.noCols);
            throwPending();
            cached_.assign(values_.begin(), values_.begin() + got);
        }
        // Also set for a row the file does not hold: the empty cache then answers Missing for its
        // other cells without another search.
        cachedRow_ = row;
    }
    return cached_.data();
}

double CellReader::cell(std::int64_t row, std::int64_t col) {
    if (col < 1 || col > header_.noCols) return Missing;
    fileRow(row);
    // cached_ can be shorter than noCols when damage cut the row, hence the test against its size.
    return static_cast<std::size_t>(col) <= cached_.size() ? cached_[static_cast<std::size_t>(col - 1)] : Missing;
}

void CellReader::row(std::int64_t row, std::int64_t firstCol, std::span<double> out) {
    fileRow(row);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const std::int64_t col = firstCol + static_cast<std::int64_t>(i);
        out[i] = col >= 1 && static_cast<std::size_t>(col) <= cached_.size() ? cached_[static_cast<std::size_t>(col - 1)]
                                                                            : Missing;
    }
}

void CellReader::column(std::int64_t col, std::int64_t firstRow, std::span<double> out) {
    // Each step loads a whole row into the cache, so a column costs as many row reads as it has
    // rows.
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = cell(firstRow + static_cast<std::int64_t>(i), col);
}

void CellReader::block(std::int64_t firstRow, std::int64_t firstCol, std::int64_t nRows, std::int64_t nCols,
                       std::span<double> out) {
    // Leaves out untouched for an empty block; otherwise out must hold nRows * nCols values, row r
    // starting at r * nCols.
    if (nRows <= 0 || nCols <= 0) return;
    for (std::int64_t r = 0; r < nRows; ++r)
        row(firstRow + r, firstCol,
            out.subspan(static_cast<std::size_t>(r * nCols), static_cast<std::size_t>(nCols)));
}

}  // namespace pelorin
