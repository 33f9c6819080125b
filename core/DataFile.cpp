#include "core/DataFile.h"

#include "core/LargeValues.h"

#include "core/PelorinError.h"
#include "core/RowIndex.h"
#include "core/Threads.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <system_error>
#include <thread>

#include <cerrno>
#include <unistd.h>

namespace pelorin {

bool IsHeadedFirstLine(std::string_view firstLine) {
    return firstLine.find('(') != std::string_view::npos;
}

int CountPlainColumns(std::string_view firstLine) {
    // A first line of blanks alone (spaces, tabs, control characters) names no
    // column at all; counting it as one column would read the next line's
    // numbers as a row nobody wrote.
    bool anyNonBlank = false;
    for (char c : firstLine)
        if (static_cast<unsigned char>(c) > 32) anyNonBlank = true;
    if (!anyNonBlank) return 0;

    // Counting the separating runs gives the same figure as collapsing the
    // runs to one space and dropping one space at either end.
    std::size_t first = 0, last = firstLine.size();
    while (first < last && firstLine[first] == ' ') ++first;
    while (last > first && firstLine[last - 1] == ' ') --last;
    int columns = 1;
    for (std::size_t i = first; i < last; ++i)
        if (firstLine[i] == ' ' && firstLine[i - 1] != ' ') ++columns;
    return columns;
}

std::string CutUnits(std::string_view headerText) {
    const std::size_t at = headerText.find("UNITS");
    // Behind "UNITS" one character (a blank or a colon) is skipped; without
    // "UNITS" the text is taken from its sixth character on.
    const std::size_t from = at == std::string_view::npos ? 5 : at + 6;
    std::string units;
    if (from < headerText.size()) {
        for (char c : headerText.substr(from))
            if (c != '(' && c != ')') units += c;
    }
    return units;
}

namespace {

std::int32_t ReadCount(TextReader& reader, const char* what) {
    const std::int32_t count = reader.readInteger();
    if (count < 0)
        throw PelorinError(std::string("Invalid input (negative ") + what + " count " +
                               std::to_string(count) + ")",
                           reader.path(), reader.line(), PelorinError::Kind::BadData);
    return count;
}

// With `units`, the scan's units variable: emptied for a plain file before its
// columns are counted, and set from a headed file's first line before the
// rest of the header is read, so a header that fails later leaves them set.
DataHeader ReadHeader(TextReader& reader, std::string* units) {
    DataHeader header;
    reader.rewind();
    const std::string firstLine = reader.readRestOfLine();
    reader.rewind();
    header.headed = IsHeadedFirstLine(firstLine);
    if (!header.headed) {
        if (units) units->clear();
        header.noCols = CountPlainColumns(firstLine);
        if (header.noCols == 0)
            throw PelorinError("Invalid input (the first line holds no numbers)", reader.path(), 1, PelorinError::Kind::BadData);
        return header;
    }
    header.noCols = ReadCount(reader, "column");
    header.headerText = reader.readRestOfLine();
    reader.skipLine();
    if (units) *units = CutUnits(header.headerText);
    header.noRows = ReadCount(reader, "row");
    reader.skipLine();
    header.colSize = reader.readReal();
    reader.skipLine();
    return header;
}

}  // namespace

DataHeader ReadDataHeader(TextReader& reader) { return ReadHeader(reader, nullptr); }

namespace {

struct RangeOut {
    double& min;
    double& max;
    std::string& units;
};

// Where one reading thread keeps the values of its rows: the row positions
// [first, end) (from 0) of the file, position p at p - base of a kept row of
// `count` values, at most maxRows rows. Its first slotRows rows go to
// `slots`, storage already sized and filled with Missing; the rows after
// them to `out`, which grows.
struct KeepTarget {
    std::int64_t base = 0, first = 0, end = 0, count = 0;
    std::int64_t maxRows = 0;
    double* slots = nullptr;
    std::int64_t slotRows = 0;
    std::vector<double>* out = nullptr;
    std::int64_t rows = 0;
    bool cut = false;
};

// Reads row `row` (from 1) into a running minimum and maximum of the measured
// values and notes where it starts in `index`; with `keep`, also keeps the
// row's kept columns. A row a damaged value ends is kept up to the damage.
template <bool Keeping>
void ReadRangeRowAs(TextReader& reader, int noCols, std::int64_t row, RowIndex& index, double& min, double& max,
                    KeepTarget* keep) {
    index.noteRowStart(row, reader.offset(), reader.line());
    long firstLine = 0;
    double* kept = nullptr;
    if constexpr (Keeping) {
        if (keep->rows < keep->slotRows) {
            kept = keep->slots + keep->rows * keep->count;
            ++keep->rows;
        } else if (keep->rows < keep->maxRows) {
            std::vector<double>& out = *keep->out;
            const std::size_t at = static_cast<std::size_t>((keep->rows - keep->slotRows) * keep->count);
            // Grown by many rows at a time, filled with Missing for a row
            // that ends early; trimmed to the rows kept once the file is read.
            if (at + static_cast<std::size_t>(keep->count) > out.size())
                out.resize(std::max(at + static_cast<std::size_t>(keep->count),
                                    std::min(out.capacity(), out.size() + (std::size_t{64} << 10))),
                           Missing);
            kept = out.data() + at;
            ++keep->rows;
        } else {
            keep->cut = true;
        }
    }
    for (int c = 0; c < noCols; ++c) {
        const double v = reader.readReal();
        if (c == 0) firstLine = reader.line();
        if constexpr (Keeping)
            if (kept && c >= keep->first && c < keep->end) kept[c - keep->base] = v;
        if (v != Missing) {
            if (v < min) min = v;
            if (v > max) max = v;
        }
    }
    if (noCols > 0 && reader.line() != firstLine) index.oneLinePerRow = false;
    reader.skipLine();
    index.completeRows = row;
    index.next = {reader.offset(), reader.line()};
}

void ReadRangeRow(TextReader& reader, int noCols, std::int64_t row, RowIndex& index, double& min, double& max,
                  KeepTarget* keep) {
    if (keep)
        ReadRangeRowAs<true>(reader, noCols, row, index, min, max, keep);
    else
        ReadRangeRowAs<false>(reader, noCols, row, index, min, max, nullptr);
}

// Large kept values are written once, row after row: in pages of 2 MiB
// where the system offers them, they cost a fault per 2 MiB instead of one
// per 4 KiB.
void AskHugePagesFor(std::vector<double>& out) {
    const std::size_t bytes = out.capacity() * sizeof(double);
    if (bytes >= std::size_t{4} << 20) AskHugePages(out.data(), bytes);
}

// The most rows `bytes` of the matrix can hold (each value takes a character
// and a separator at least) that the header allows and `kept` keeps.
std::int64_t RoomRows(const KeptColumns& kept, const DataHeader& header, std::uint64_t bytes) {
    std::uint64_t room = bytes / (2 * static_cast<std::uint64_t>(std::max(header.noCols, 1))) + 1;
    if (header.headed) room = std::min<std::uint64_t>(room, static_cast<std::uint64_t>(std::max(header.noRows, 0)));
    room = std::min<std::uint64_t>(room, static_cast<std::uint64_t>(std::max<std::int64_t>(kept.maxRows, 0)));
    return static_cast<std::int64_t>(room);
}

// A reading thread's target for `kept` in its vector `out`, with room for
// the rows `bytes` of the matrix can hold.
KeepTarget TargetFor(const KeptColumns& kept, const DataHeader& header, std::vector<double>& out, std::uint64_t bytes) {
    KeepTarget t;
    t.base = kept.firstCol - 1;
    t.first = std::clamp<std::int64_t>(t.base, 0, header.noCols);
    t.end = std::clamp<std::int64_t>(t.base + kept.colCount, t.first, header.noCols);
    t.count = std::max<std::int64_t>(kept.colCount, 0);
    t.maxRows = kept.maxRows;
    t.out = &out;
    const auto room = static_cast<std::size_t>(RoomRows(kept, header, bytes));
    if (t.count > 0) out.reserve(room * static_cast<std::size_t>(t.count));
    AskHugePagesFor(out);
    return t;
}

// The minimum and maximum live in locals while the file is read and reach the
// state also when a read fails, so a failed scan leaves the ranges found so far.
// They start beyond every value a file can hold; a file without a value
// leaves the state's empty range as it is.
class RangeScan {
public:
    RangeScan(RangeOut out, KeepTarget* keep) : out_(out), keep_(keep), min_(kRangeStartMin), max_(kRangeStartMax) {}
    ~RangeScan() {
        if (min_ != kRangeStartMin) out_.min = min_;
        if (max_ != kRangeStartMax) out_.max = max_;
    }
    RangeScan(const RangeScan&) = delete;
    RangeScan& operator=(const RangeScan&) = delete;

    void readRow(TextReader& reader, int noCols, std::int64_t row, RowIndex& index) {
        ReadRangeRow(reader, noCols, row, index, min_, max_, keep_);
    }
    // Values read after the ones seen so far: a tie keeps the earlier value,
    // as reading them in order would.
    void take(double min, double max) {
        if (min < min_) min_ = min;
        if (max > max_) max_ = max;
    }

private:
    RangeOut out_;
    KeepTarget* keep_;
    double min_, max_;
};

// The rows from a line end in the middle of a large file to its end, read on a
// second thread while the first reads the rows before. Its rows, lines and
// index count from that place; the first thread later learns whether a row of
// its own pass starts there, and how many rows the header leaves for this part.
class TailScan {
public:
    static constexpr std::int64_t kUnknown = -1;

    // With `keeping`, the tail keeps those columns of its rows in `kept`;
    // given `slots`, its first `slotRows` rows go there instead, into the data
    // set's own storage: it faults in their pages, then waits for start().
    TailScan(std::unique_ptr<TextReader> reader, const DataHeader& header, std::uint64_t from, std::uint64_t size,
             const KeptColumns* keeping, double* slots = nullptr, std::int64_t slotRows = 0)
        : reader_(std::move(reader)), headed_(header.headed), noCols_(header.noCols), from_(from) {
        if (keeping) {
            keep = TargetFor(*keeping, header, kept, slots ? 0 : size - from);
            keeping_ = true;
            if (slots) {
                keep.slots = slots;
                keep.slotRows = std::min(slotRows, keep.maxRows);
                go_.store(false, std::memory_order_relaxed);
            }
        }
        // Without a second thread (the system's limit) the first reads it all.
        if (auto worker = TryStartThread([this] { run(); })) worker_ = std::move(*worker);
    }
    ~TailScan() {
        stop_.store(true, std::memory_order_relaxed);
        start();
        if (worker_.joinable()) worker_.join();
    }
    TailScan(const TailScan&) = delete;
    TailScan& operator=(const TailScan&) = delete;

    std::uint64_t from() const { return from_; }
    bool running() const { return worker_.joinable(); }

    // With slots: waits until their pages are faulted in, so that the storage
    // can be filled without faulting them on this thread.
    void waitPrefaulted() const { prefaulted_.wait(false, std::memory_order_acquire); }
    // With slots: the storage is filled; the tail may write its rows.
    void start() {
        go_.store(true, std::memory_order_release);
        go_.notify_all();
    }

    // Rows the first thread leaves to this part (headed layout); then waits
    // for the part to end.
    void finish(std::int64_t rowsLeft) {
        limit_.store(rowsLeft, std::memory_order_relaxed);
        worker_.join();
    }

    bool abandoned = false;
    bool heldNul = false;
    double min = kRangeStartMin, max = kRangeStartMax;
    // The range of the complete rows alone, without a failing row's values.
    double rowsMin = kRangeStartMin, rowsMax = kRangeStartMax;
    RowIndex index;
    std::optional<PelorinError> error;
    // The tail's own kept rows, counted from its first row.
    KeepTarget keep;
    std::vector<double> kept;

private:
    void run() {
        if (keep.slots) {
            PrefaultPages(keep.slots, static_cast<std::size_t>(keep.slotRows * keep.count) * sizeof(double));
            prefaulted_.store(true, std::memory_order_release);
            prefaulted_.notify_all();
            go_.wait(false, std::memory_order_acquire);
        }
        TextReader* reader = reader_.get();
        reader->seek(from_, 1);
        index.next = {from_, 1};
        struct NoteNul {
            TextReader* reader;
            bool& heldNul;
            ~NoteNul() { heldNul = reader->heldNul(); }
        } noteNul{reader, heldNul};
        try {
            for (std::int64_t rows = 0;; ++rows) {
                if (stop_.load(std::memory_order_relaxed)) {
                    abandoned = true;
                    return;
                }
                if (headed_) {
                    const std::int64_t limit = limit_.load(std::memory_order_relaxed);
                    if (limit != kUnknown && rows >= limit) return;
                } else if (reader->atEof()) {
                    return;
                }
                ReadRangeRow(*reader, noCols_, rows + 1, index, min, max, keeping_ ? &keep : nullptr);
                rowsMin = min;
                rowsMax = max;
            }
        } catch (const PelorinError& e) {
            error = e;
        } catch (...) {
            abandoned = true;
        }
    }

    std::unique_ptr<TextReader> reader_;
    bool headed_;
    int noCols_;
    std::uint64_t from_;
    bool keeping_ = false;
    std::atomic<bool> stop_{false};
    std::atomic<bool> prefaulted_{false};
    std::atomic<bool> go_{true};
    std::atomic<std::int64_t> limit_{kUnknown};
    std::thread worker_;
};

// Up to `n` bytes of the file `fd` from `at`; the bytes read.
std::size_t ReadAt(int fd, char* buf, std::size_t n, std::uint64_t at) {
    ssize_t got = 0;
    do {
        got = ::pread(fd, buf, n, static_cast<off_t>(at));
    } while (got < 0 && errno == EINTR);
    return got > 0 ? static_cast<std::size_t>(got) : 0;
}

// The first line start at or after the middle of a large file's matrix, where
// a second thread may begin; 0 where the file is read on one thread. Reads
// the file `reader` has open, never the path again.
std::uint64_t SplitPoint(const TextReader& reader, std::uint64_t size, const DataHeader& header,
                         std::uint64_t matrixStart, std::uint64_t splitFrom) {
    if (header.noCols <= 0 || std::thread::hardware_concurrency() < 2) return 0;
    if (size < splitFrom || matrixStart >= size) return 0;
    const int fd = reader.descriptor();
    const auto readAt = [fd](char* buf, std::size_t n, std::uint64_t at) { return ReadAt(fd, buf, n, at); };
    std::uint64_t at = matrixStart + (size - matrixStart) / 2;
    std::uint64_t split = 0;
    char buf[4096];
    bool sawCr = false;
    for (std::size_t got; split == 0 && (got = readAt(buf, sizeof buf, at)) > 0; at += got) {
        for (std::size_t i = 0; i < got; ++i) {
            // After CR LF, not between its halves: the pair is one line end.
            if (sawCr) {
                split = at + i + (buf[i] == '\n' ? 1 : 0);
                break;
            }
            if (buf[i] == '\n') {
                split = at + i + 1;
                break;
            }
            sawCr = buf[i] == '\r';
        }
    }
    // A tail that holds no data at all (a Ctrl-Z right at the split) would
    // not know that the byte before it ended a line.
    if (split > 0 && split < size && readAt(buf, 1, split) == 1 && buf[0] == 26) split = 0;
    return split < size ? split : 0;
}

// The rows a matrix of one line per row holds before `split` and from it,
// guessed from the length of the lines after `split`; nothing where its
// first line does not hold one row (rows over several lines) or no line
// ends near `split`. Only a guess: the rows may be of any length.
struct RowGuess {
    std::int64_t before = 0, after = 0;
};

std::optional<RowGuess> GuessRows(const TextReader& reader, std::uint64_t matrixStart, std::uint64_t split,
                                  std::uint64_t size, int noCols) {
    std::vector<char> buf(std::size_t{64} << 10);
    const int fd = reader.descriptor();
    std::size_t got = ReadAt(fd, buf.data(), buf.size(), matrixStart);
    const auto lineEnd = std::find(buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(got), '\n');
    if (lineEnd == buf.begin() + static_cast<std::ptrdiff_t>(got)) return std::nullopt;
    int tokens = 0;
    bool inToken = false;
    for (auto c = buf.begin(); c != lineEnd; ++c) {
        const bool blank = static_cast<unsigned char>(*c) <= 32;
        if (!blank && !inToken) ++tokens;
        inToken = !blank;
    }
    if (tokens != noCols) return std::nullopt;
    got = ReadAt(fd, buf.data(), buf.size(), split);
    std::int64_t lines = 0;
    std::size_t lastEnd = 0;
    for (std::size_t i = 0; i < got; ++i)
        if (buf[i] == '\n') {
            ++lines;
            lastEnd = i + 1;
        }
    if (lines == 0) return std::nullopt;
    const double bytesPerRow = static_cast<double>(lastEnd) / static_cast<double>(lines);
    return RowGuess{std::llround(static_cast<double>(split - matrixStart) / bytesPerRow),
                    std::llround(static_cast<double>(size - split) / bytesPerRow)};
}

// The kept rows of a file read on two threads into one storage: the first
// thread's in its slots from row 0 and past them in `firstSpill`; the rows
// taken of the tail in its slots from row `tailAt` and past them in
// `tailSpill`.
struct SharedKeep {
    bool active = false;
    std::vector<double> firstSpill;
    std::int64_t tailAt = 0;
    std::int64_t tailRows = 0, tailInSlots = 0;
    std::vector<double> tailSpill;
};

// Puts the rows of `shared` in order at the start of the storage: the tail's
// rows moved once within it, right after the first thread's, and what either
// spilled copied to its place.
void PlaceSharedRows(std::vector<double>& values, KeepTarget& keep, const SharedKeep& shared) {
    const auto n = static_cast<std::size_t>(keep.count);
    const auto firstRows = static_cast<std::size_t>(keep.rows);
    const auto firstIn = static_cast<std::size_t>(std::min(keep.rows, keep.slotRows));
    const auto tailAt = static_cast<std::size_t>(shared.tailAt);
    const auto tailRows = static_cast<std::size_t>(shared.tailRows);
    const auto tailIn = static_cast<std::size_t>(shared.tailInSlots);
    const std::size_t total = firstRows + tailRows;
    if (values.size() < total * n) values.resize(total * n, Missing);
    double* v = values.data();
    if (tailIn > 0 && firstRows != tailAt) std::memmove(v + firstRows * n, v + tailAt * n, tailIn * n * sizeof(double));
    if (firstRows > firstIn) std::copy_n(shared.firstSpill.data(), (firstRows - firstIn) * n, v + firstIn * n);
    if (tailRows > tailIn) std::copy_n(shared.tailSpill.data(), (tailRows - tailIn) * n, v + (firstRows + tailIn) * n);
    keep.rows = static_cast<std::int64_t>(total);
}

// Puts the tail's rows after the first `rows` rows of the pass, when the tail
// read exactly what the one-thread pass would have read from that place.
// Returns false when the first thread must read the tail itself.
bool TakeTail(TailScan& tail, RangeScan& scan, RowIndex& index, KeepTarget* keep, SharedKeep& shared,
              std::int64_t rows, long line, std::int64_t rowsLeft, bool& heldNul) {
    tail.finish(rowsLeft);
    heldNul = tail.heldNul;
    if (tail.abandoned) return false;
    const std::int64_t tailRows = tail.index.completeRows;
    bool failed = tail.error.has_value();
    if (rowsLeft != TailScan::kUnknown) {
        // Before it learnt where the header's rows end, the second thread may
        // have read past them, where the one-thread pass reads nothing.
        if (tailRows > rowsLeft) return false;
        if (tailRows == rowsLeft && failed) {
            failed = false;
            tail.min = tail.rowsMin;
            tail.max = tail.rowsMax;
        }
    }
    const auto global = [&](RowIndex::Place p) { return RowIndex::Place{p.offset, p.line + line - 1}; };
    if (!tail.index.starts.empty()) {
        index.tailFirstRow = rows + 1;
        index.tailStride = tail.index.stride;
        index.tailStarts = std::move(tail.index.starts);
        for (RowIndex::Place& p : index.tailStarts) p = global(p);
    }
    if (!tail.index.oneLinePerRow) index.oneLinePerRow = false;
    if (keep) {
        // The tail's rows as the one-thread pass reads them: a row its
        // damage ended counts only where that pass would read it too.
        const std::int64_t wanted = tailRows + (failed ? 1 : 0);
        const std::int64_t taken = std::min({wanted, tail.keep.rows, keep->maxRows - keep->rows});
        if (shared.active) {
            // Already in the storage; placed once the scan ends.
            shared.tailRows = taken;
            shared.tailInSlots = std::min(taken, tail.keep.slotRows);
            shared.tailSpill = std::move(tail.kept);
        } else {
            keep->out->resize(static_cast<std::size_t>(keep->rows * keep->count));
            keep->out->insert(keep->out->end(), tail.kept.begin(),
                              tail.kept.begin() + static_cast<std::ptrdiff_t>(taken * keep->count));
            keep->rows += taken;
        }
        if (taken < wanted) keep->cut = true;
        std::vector<double>().swap(tail.kept);
    }
    index.completeRows = rows + tailRows;
    index.next = global(tail.index.next);
    scan.take(tail.min, tail.max);
    if (failed) {
        const PelorinError& e = *tail.error;
        throw PelorinError(e.message(), e.file(), e.line() > 0 ? e.line() + line - 1 : 0, e.kind(), e.excerpt());
    }
    return true;
}

void ScanOneFile(ProgramState& state, const std::string& path, RangeOut out, bool trapMatrixErrors) {
    TextReader reader(path);
    // NUL bytes are noted also when they made the scan fail.
    bool tailHeldNul = false;
    struct NoteNul {
        ProgramState& state;
        const std::string& path;
        const TextReader& reader;
        const bool& tail;
        ~NoteNul() {
            try {
                if (reader.heldNul() || tail) NoteNulBytes(state, path);
            } catch (...) {
            }
        }
    } noteNul{state, path, reader, tailHeldNul};
    state.rowIndexes.store(path, nullptr);
    // The index belongs to the file this descriptor reads, as it is now.
    FileIdentity identity;
    const bool identified = reader.identity(identity);
    const DataHeader header = ReadHeader(reader, &out.units);
    auto index = std::make_shared<RowIndex>();
    index->identity = identity;
    index->headed = header.headed;
    index->noCols = header.noCols;
    index->next = {reader.offset(), reader.line()};
    KeptColumns* kept = state.scanOptions.keep ? state.scanOptions.keep(path, header) : nullptr;
    std::optional<KeepTarget> keep;
    if (kept) {
        kept->rows = 0;
        kept->cut = false;
        kept->values.clear();
        const std::uint64_t size = identified ? static_cast<std::uint64_t>(identity.size) : 0;
        keep = TargetFor(*kept, header, kept->values, size > reader.offset() ? size - reader.offset() : 0);
    }
    // The second half of a large file is read on a second thread from a line
    // start. Its rows count only where the one-thread pass would start a row
    // at that very place; otherwise this thread reads on past it.
    std::optional<TailScan> tail;
    SharedKeep shared;
    if (const std::uint64_t split =
            identified ? SplitPoint(reader, static_cast<std::uint64_t>(identity.size), header, reader.offset(),
                                    state.scanOptions.twoThreadsFrom)
                       : 0)
        try {
            const auto size = static_cast<std::uint64_t>(identity.size);
            // Both threads keep their rows in the data set's own storage: the
            // tail from a guess of the first thread's rows, so that its block
            // moves once within pages already touched instead of being copied
            // from a second buffer. Storage is filled for the rows guessed (a
            // little more), so a row past the guess spills into a side buffer.
            std::int64_t firstSlots = 0, slotted = 0;
            if (keep && keep->count > 0)
                if (const auto guess = GuessRows(reader, reader.offset(), split, size, header.noCols)) {
                    const std::int64_t cap = RoomRows(*kept, header, size - reader.offset());
                    firstSlots = std::clamp<std::int64_t>(guess->before, 0, cap);
                    slotted = std::clamp<std::int64_t>(firstSlots + guess->after + guess->after / 128 + 16, firstSlots, cap);
                }
            const auto n = static_cast<std::size_t>(keep ? keep->count : 0);
            if (slotted > 0 && kept->values.capacity() < static_cast<std::size_t>(slotted) * n) {
                kept->values.reserve(static_cast<std::size_t>(slotted) * n);
                AskHugePagesFor(kept->values);
            }
            tail.emplace(reader.sameFile(), header, split, size, kept,
                         slotted > 0 ? kept->values.data() + firstSlots * keep->count : nullptr, slotted - firstSlots);
            if (!tail->running()) {
                tail.reset();
            } else if (slotted > 0) {
                // Each thread faults in the pages of its own rows; the fill
                // then only writes.
                PrefaultPages(kept->values.data(), static_cast<std::size_t>(firstSlots) * n * sizeof(double));
                tail->waitPrefaulted();
                kept->values.resize(static_cast<std::size_t>(slotted) * n, Missing);
                tail->start();
                keep->slots = kept->values.data();
                keep->slotRows = firstSlots;
                keep->out = &shared.firstSpill;
                shared.active = true;
                shared.tailAt = firstSlots;
            }
        } catch (const PelorinError&) {
            // Without a second descriptor the whole file is read here.
        }
    // True once the rows to the end are read; false to read on here.
    const auto atTail = [&](RangeScan& scan, std::int64_t rows, std::int64_t rowsLeft) {
        if (!tail) return false;
        if (reader.offset() < tail->from()) return false;
        const bool taken = reader.offset() == tail->from() && TakeTail(*tail, scan, *index, keep ? &*keep : nullptr,
                                                                       shared, rows, reader.line(), rowsLeft, tailHeldNul);
        tail.reset();
        if (!taken && shared.active && keep->rows <= keep->slotRows) {
            // The tail's rows are dropped: this thread reads on into the
            // storage they had, filled again.
            std::fill(kept->values.begin() + static_cast<std::ptrdiff_t>(keep->slotRows * keep->count),
                      kept->values.end(), Missing);
            keep->slotRows = static_cast<std::int64_t>(kept->values.size()) / keep->count;
        }
        return taken;
    };
    int rows = 0;
    if (!header.headed) {
        RangeScan scan(out, keep ? &*keep : nullptr);
        do {
            if (atTail(scan, rows, TailScan::kUnknown)) {
                rows = static_cast<int>(index->completeRows);
                break;
            }
            scan.readRow(reader, header.noCols, rows + 1, *index);
            ++rows;
        } while (!reader.atEof());
    } else {
        state.ColSize = header.colSize;
        rows = header.noRows;
        RangeScan scan(out, keep ? &*keep : nullptr);
        try {
            for (int r = 0; r < rows; ++r) {
                // Rows without columns read nothing; past the end of the file
                // the remaining ones cannot change anything.
                if (header.noCols == 0 && reader.atEof()) break;
                if (atTail(scan, r, rows - r)) break;
                scan.readRow(reader, header.noCols, r + 1, *index);
            }
        } catch (const PelorinError& e) {
            if (!trapMatrixErrors || e.kind() != PelorinError::Kind::BadData) throw;
            state.MatrixEndedEarly.push_back(e.what());
        }
    }
    // A tail still reading (the first half ended early) stops before the
    // storage it writes into is placed.
    tail.reset();
    if (kept) {
        if (shared.active) PlaceSharedRows(kept->values, *keep, shared);
        kept->rows = keep->rows;
        kept->cut = keep->cut;
        kept->values.resize(static_cast<std::size_t>(keep->rows * keep->count));
    }
    // The index is kept while the pictures are drawn: without its growth room.
    index->starts.shrink_to_fit();
    index->tailStarts.shrink_to_fit();
    // A file written while it was read has no index: its rows may stand
    // elsewhere by now.
    FileIdentity after;
    if (identified && reader.identity(after) && after == identity) state.rowIndexes.store(path, std::move(index));
    if (rows > state.TotalRows) state.TotalRows = rows;
    state.MaxNoRows = state.TotalRows;
    if (header.noCols > state.MaxNoCols) state.MaxNoCols = header.noCols;
    if (state.scanOptions.afterScan) state.scanOptions.afterScan(path);
}

}  // namespace

namespace {

// A data set whose values are all equal gets a range of a thousandth of its
// value. The magnitude is taken so that a negative constant also yields a
// range whose lower end lies below its upper end.
void WidenEqualRange(double min, double max, double& delt) {
    if (max == min) delt = std::fabs(max) / 1000;
}


}  // namespace

void ScanDataFiles(ProgramState& state, bool twoGraphs, bool trapMatrixErrors) {
    state.MatrixEndedEarly.clear();
    state.MaxNoCols = 0;
    state.MaxNoRows = 0;
    state.MinNoCols = 0;
    state.MinNoRows = 0;
    state.TotalRows = 0;
    state.MinValue = kEmptyRangeMin;
    state.MinValue2 = kEmptyRangeMin;
    state.MaxValue = kEmptyRangeMax;
    state.MaxValue2 = kEmptyRangeMax;

    ScanOneFile(state, state.DataFileName1, {state.MinValue, state.MaxValue, state.Eenheden1},
                trapMatrixErrors);
    if (twoGraphs)
        ScanOneFile(state, state.DataFileName2, {state.MinValue2, state.MaxValue2, state.Eenheden2},
                    trapMatrixErrors);

    WidenEqualRange(state.MinValue, state.MaxValue, state.DeltValue);
    WidenEqualRange(state.MinValue2, state.MaxValue2, state.DeltValue2);

    state.MinValue -= state.DeltValue / 2;
    state.MaxValue += state.DeltValue / 2;
    state.MinValue2 -= state.DeltValue2 / 2;
    state.MaxValue2 += state.DeltValue2 / 2;
}

std::string ClimFileNameFor(const std::string& dataFile1) {
    const std::size_t slash = dataFile1.rfind('/');
    if (slash != std::string::npos) return dataFile1.substr(0, slash + 1) + "Climate.txt";
    std::error_code ec;
    const std::filesystem::path here = std::filesystem::current_path(ec);
    if (ec) return "Climate.txt";
    std::string folder = here.string();
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder + "Climate.txt";
}

bool SameFile(const std::string& a, const std::string& b) {
    if (a == b) return true;
    std::error_code ec;
    return std::filesystem::equivalent(a, b, ec) && !ec;
}


}  // namespace pelorin
