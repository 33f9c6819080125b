#include "render/ClimateStrip.h"

#include "core/PelorinError.h"
#include "picture/PlotGeometry.h"
#include "core/TextReader.h"

#include <filesystem>
#include <system_error>

namespace pelorin {

std::optional<std::string> PeriodName(std::string_view rest) {
    const std::size_t start = rest.find_first_not_of(' ');
    if (start == std::string_view::npos) return std::nullopt;
    rest.remove_prefix(start);
    if (const std::size_t blank = rest.find(' '); blank != std::string_view::npos) rest.remove_prefix(blank + 1);
    std::string name;
    name.reserve(rest.size());
    for (char c : rest)
        if (c != ' ') name.push_back(c);
    return name;
}

void ShowAge(Canvas& image4, const ProgramState& state, const PlotGeometry& graph) {
    std::error_code ec;
    if (!std::filesystem::exists(state.ClimFileName, ec)) return;
    // A climate file that cannot be opened leaves the strip white, as one
    // that is not there.
    std::optional<TextReader> opened;
    try {
        opened.emplace(state.ClimFileName);
    } catch (const PelorinError&) {
        return;
    }
    TextReader& reader = *opened;
    try {
        reader.skipLine();
        image4.setPenColor(clBlack);
        image4.setBrushColor(clWhite);
        image4.moveTo(PlotGeometry::kLeft, 0);
        image4.lineTo(PlotGeometry::PlotRight(image4.width()), 0);

        std::string prevName;
        while (!reader.atEof()) {
            const double bpYear = reader.readReal();
            for (int i = 0; i < 6; ++i) reader.readReal();  // P, PE, JanT, JulT, PlantC, ManureC: unused
            const std::optional<std::string> name = PeriodName(reader.readLine());
            if (!name) return;
            const int x = PixelCoord(PlotGeometry::XOfYear(bpYear, state.MaxNoRows, graph.hDist()));
            if (*name != prevName) {
                image4.moveTo(x, 1);
                image4.lineTo(x, 10);
                image4.textOut(x, 10, *name);
            }
            prevName = *name;
        }
    } catch (const PelorinError& e) {
        // The strip is an extra: a damaged climate file keeps what was
        // drawn. A file that fails while it is read says so.
        if (e.kind() != PelorinError::Kind::BadData) throw;
    }
}

}  // namespace pelorin
