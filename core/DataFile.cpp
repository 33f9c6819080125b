#include "core/DataFile.h"

#include "core/PelorinError.h"
#include "core/RowIndex.h"

#include <cmath>
#include <filesystem>
#include <system_error>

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
                           reader.path(), reader.line());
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
            throw PelorinError("Invalid input (the first line holds no numbers)", reader.path(), 1);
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

// Running minimum and maximum of the measured values. They live in locals
// while the file is read and reach the state also when a read fails, so a
// failed scan leaves the ranges found so far.
class RangeScan {
public:
    explicit RangeScan(RangeOut out) : out_(out), min_(out.min), max_(out.max) {}
    ~RangeScan() {
        out_.min = min_;
        out_.max = max_;
    }
    RangeScan(const RangeScan&) = delete;
    RangeScan& operator=(const RangeScan&) = delete;

    // Reads row `row` (from 1) and notes where it starts in `index`.
    void readRow(TextReader& reader, int noCols, std::int64_t row, RowIndex& index) {
        index.noteRowStart(row, reader.offset(), reader.line());
        long firstLine = 0;
        for (int c = 0; c < noCols; ++c) {
            const double v = reader.readReal();
            if (c == 0) firstLine = reader.line();
            if (v != Missing) {
                if (v < min_) min_ = v;
                if (v > max_) max_ = v;
            }
        }
        if (noCols > 0 && reader.line() != firstLine) index.oneLinePerRow = false;
        reader.skipLine();
        index.completeRows = row;
        index.next = {reader.offset(), reader.line()};
    }

private:
    RangeOut out_;
    double min_, max_;
};

void ScanOneFile(ProgramState& state, const std::string& path, RangeOut out, bool trapMatrixErrors) {
    TextReader reader(path);
    StoreRowIndex(path, nullptr);
    const DataHeader header = ReadHeader(reader, &out.units);
    auto index = std::make_shared<RowIndex>();
    index->headed = header.headed;
    index->noCols = header.noCols;
    index->next = {reader.offset(), reader.line()};
    int rows = 0;
    if (!header.headed) {
        RangeScan scan(out);
        do {
            scan.readRow(reader, header.noCols, rows + 1, *index);
            ++rows;
        } while (!reader.atEof());
    } else {
        state.ColSize = header.colSize;
        rows = header.noRows;
        RangeScan scan(out);
        try {
            for (int r = 0; r < rows; ++r) {
                // Rows without columns read nothing; past the end of the file
                // the remaining ones cannot change anything.
                if (header.noCols == 0 && reader.atEof()) break;
                scan.readRow(reader, header.noCols, r + 1, *index);
            }
        } catch (const PelorinError&) {
            if (!trapMatrixErrors) throw;
        }
    }
    StoreRowIndex(path, std::move(index));
    if (rows > state.TotalRows) state.TotalRows = rows;
    state.MaxNoRows = state.TotalRows;
    if (header.noCols > state.MaxNoCols) state.MaxNoCols = header.noCols;
}

// A data set whose values are all equal gets a range of a thousandth of its
// value. The magnitude is taken so that a negative constant also yields a
// range whose lower end lies below its upper end.
void WidenEqualRange(double min, double max, double& delt) {
    if (max == min) delt = std::fabs(max) / 1000;
}

}  // namespace

void ScanDataFiles(ProgramState& state, bool twoGraphs, bool trapMatrixErrors) {
    state.MaxNoCols = 0;
    state.MaxNoRows = 0;
    state.MinNoCols = 0;
    state.MinNoRows = 0;
    state.TotalRows = 0;
    state.MinValue = kRangeStartMin;
    state.MinValue2 = kRangeStartMin;
    state.MaxValue = kRangeStartMax;
    state.MaxValue2 = kRangeStartMax;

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
