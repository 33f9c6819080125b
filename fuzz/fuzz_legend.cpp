// Any bytes as a legend file: as the graphs read it, as the editor's import
// reads it, and as the editor applies an import. Only PelorinError may end a
// reading.

#include "fuzz/FuzzSupport.h"

#include "core/PelorinError.h"
#include "legend/LegendEditor.h"
#include "legend/LegendFile.h"

#include <cstdlib>
#include <memory>

using namespace pelorin;

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzz::Scratch().file("legend.leg");
    fuzz::WriteBytes(path, fuzz::Bytes(data, size));

    static const auto state = std::make_unique<ProgramState>();
    try {
        ReadLegend(path, *state);
        if (state->NoLegend < 1 || state->NoLegend > MaxLegend) std::abort();
    } catch (const PelorinError&) {
    }
    try {
        const ImportedLegend imported = ReadLegendForImport(path);
        if (imported.count < 1 || imported.count > MaxLegend) std::abort();
        for (const ImportedClass& line : imported.lines)
            if (line.number < 1 || line.number > MaxLegend) std::abort();
    } catch (const PelorinError&) {
    }
    try {
        LegendEditorModel editor;
        editor.importLegend(path, *state);
    } catch (const PelorinError&) {
    }
    return 0;
}
