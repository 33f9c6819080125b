/*
 * Draws the climate periods while ReadClimateFile hands over the records one at a time,
 * remembering just the previous name.
 */
#include "render/ClimateStrip.h"

#include "picture/PlotGeometry.h"

namespace pelorin {

void ShowAge(Canvas& image4, const ProgramState& state, const PlotGeometry& graph, bool* heldNul) {
    std::string prevName;
    const ClimateReading reading = ReadClimateFile(
        state.ClimFileName,
        [&] {
            image4.setPenColor(clBlack);
            image4.setBrushColor(clWhite);
            image4.moveTo(PlotGeometry::kLeft, 0);
            image4.lineTo(PlotGeometry::PlotRight(image4.width()), 0);
        },
        [&](const ClimateRecord& record) {
            // The scale comes from graph but the left edge's year from state, so both must
            // describe the same time window.
            const int x = PixelCoord(PlotGeometry::XOfYear(record.year, state.MaxNoRows, graph.hDist()));
            // Compares neighbours only: the names A, A, B, A give three marks.
            if (record.name != prevName) {
                image4.moveTo(x, 1);
                image4.lineTo(x, 10);
                image4.textOut(x, 10, record.name);
            }
            prevName = record.name;
        });
    // A file that did not open leaves the caller's value untouched.
    if (heldNul && reading.opened) *heldNul = reading.heldNul;
}

}  // namespace pelorin
