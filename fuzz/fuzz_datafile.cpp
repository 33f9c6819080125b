// Any bytes as a data file: the number rules on the raw text, the scan of
// both graphs with and without trapping matrix errors, the header as the
// animation reads it, the animation's loading with and without the row
// index, and, for a data set small enough to draw quickly, the single and
// comparison drawing pass onto small pictures and the Explore model with
// its queries. The only acceptable failure is PelorinError; anything else
// is a fault.

#include "fuzz/FuzzSupport.h"

#include "core/DataFile.h"
#include "core/PelorinError.h"
#include "core/TextReader.h"
#include "anim/Animation.h"
#include "explore/ExploreModel.h"
#include "explore/ExploreQueries.h"
#include "render/CellColor.h"
#include "render/GraphPass.h"

#include <bit>
#include <cstdlib>
#include <memory>

using namespace pelorin;

namespace {

// A number the reader accepted must be the correctly rounded value of its
// text, as strtod gives it.
void CheckRealToken(std::string_view token) {
    const auto value = ParseRealToken(token);
    if (!value) return;
    const std::string text(token);
    if (*value != std::strtod(text.c_str(), nullptr)) std::abort();
}

bool Scan(ProgramState& state, const std::string& path, bool trapMatrixErrors) {
    state.DataFileName1 = path;
    state.DataFileName2 = path;
    bool ok = true;
    try {
        ScanDataFiles(state, true, trapMatrixErrors);
    } catch (const PelorinError&) {
        ok = false;
    }
    if (state.MinNoCols != 0 || state.MaxNoCols < 0 || state.TotalRows < 0) std::abort();
    if (!trapMatrixErrors && !state.MatrixEndedEarly.empty()) std::abort();
    return ok;
}

void ReadHeaderAgain(const std::string& path) {
    try {
        TextReader reader(path);
        const DataHeader header = ReadDataHeader(reader);
        if (header.noCols < 0 || (header.headed && header.noRows < 0)) std::abort();
        CutUnits(header.headerText);
    } catch (const PelorinError&) {
    }
}

// The passes' cost grows with the window, not with the file; huge windows
// are the passes' own bound, not this target's concern.
void Draw(const ProgramState& state, const std::string& path) {
    if (state.MaxNoCols > 64 || state.MaxNoRows > 4096) return;
    Canvas single(120, 70);
    Canvas comparison(120, 50);
    try {
        ShowGraphSingleAndComparison(single, comparison, state, path, CellColorRule::For(state, 1));
    } catch (const PelorinError&) {
    }
}

// The animation's loading of a headed file: with the scan's row index it must
// keep exactly what reading every row in order keeps.
void LoadAsAnimation(const ProgramState& state, const std::string& path) {
    try {
        AnimFile indexed = OpenAnimFile(path, &state.rowIndexes), inOrder = OpenAnimFile(path);
        if (!indexed.header.headed) return;
        const int rows = indexed.header.noRows, cols = indexed.header.noCols;
        std::vector<int> keep;
        for (int r = 2; r <= rows; r += 3) keep.push_back(r);
        if (rows >= 1 && (keep.empty() || keep.back() != rows)) keep.push_back(rows);
        DataGrid a, b;
        LoadGrid(indexed, a, keep, cols);
        LoadGrid(inOrder, b, keep, cols);
        for (const int r : keep)
            for (int c = 1; c <= cols; ++c)
                if (std::bit_cast<std::uint64_t>(a.at(c, r)) != std::bit_cast<std::uint64_t>(b.at(c, r))) std::abort();
    } catch (const PelorinError&) {
    }
}

// The Explore model of the same scan, read through the same cell reader, and
// its queries at the corners and the middle of the data.
void Explore(const ProgramState& state) {
    if (state.MaxNoCols > 64 || state.MaxNoRows > 4096) return;
    try {
        const ExploreData data = LoadExploreData(state);
        const ViewWindow whole = WholeWindow(data.set1);
        const double years[] = {whole.older, (whole.older + whole.younger) / 2, whole.younger};
        const double depths[] = {whole.top, (whole.top + whole.bottom) / 2, whole.bottom};
        for (const double year : years) {
            ProfileAt(data, year, whole);
            for (const double depth : depths) {
                try {
                    ValueAt(data, year, depth, whole);
                } catch (const PelorinError&) {
                }
            }
        }
        for (const double depth : depths) SeriesAt(data, depth, whole);
    } catch (const PelorinError&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::StartGuiApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = fuzz::Bytes(data, size);
    if (size <= 300) {
        CheckRealToken(bytes);
        ParseIntegerToken(bytes, true);
        ParseDecimalText(bytes);
        if (CountPlainColumns(bytes) < 0) std::abort();
    }

    const std::string path = fuzz::Scratch().file("data.kiv");
    fuzz::WriteBytes(path, bytes);

    static const auto state = std::make_unique<ProgramState>();
    *state = ProgramState();
    state->ContLeg = true;
    Scan(*state, path, false);
    if (Scan(*state, path, true)) {
        Draw(*state, path);
        LoadAsAnimation(*state, path);
        Explore(*state);
    }
    ReadHeaderAgain(path);
    return 0;
}
