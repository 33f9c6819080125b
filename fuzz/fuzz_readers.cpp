// Fuzz entry for the file readers: any bytes, read as a data file (header
// and scan, with and without trapping matrix errors) and as a line-oriented
// file of integers and texts as the legend and batch files are read. The
// only acceptable failure is PelorinError; anything else is a fault.

#include "core/DataFile.h"
#include "core/PelorinError.h"
#include "core/TextReader.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

using namespace pelorin;

namespace {

// One scratch file per process, removed at exit.
struct ScratchFile {
    ScratchFile() {
        char pattern[] = "/tmp/pelorin-fuzz-XXXXXX";
        const int fd = mkstemp(pattern);
        if (fd < 0) std::abort();
        close(fd);
        path = pattern;
    }
    ~ScratchFile() { unlink(path.c_str()); }
    std::string path;
};

const std::string& InputPath() {
    static const ScratchFile file;
    return file.path;
}

// A number the reader accepted must be the correctly rounded value of its
// text, as strtod gives it.
void CheckRealToken(std::string_view token) {
    const auto value = ParseRealToken(token);
    if (!value) return;
    const std::string text(token);
    if (*value != std::strtod(text.c_str(), nullptr)) std::abort();
}

void ReadAsDataFile(const std::string& path, bool trapMatrixErrors) {
    static const auto state = std::make_unique<ProgramState>();
    state->DataFileName1 = path;
    state->DataFileName2 = path;
    try {
        ScanDataFiles(*state, true, trapMatrixErrors);
    } catch (const PelorinError&) {
    }
    if (state->MinNoCols != 0 || state->MaxNoCols < 0 || state->TotalRows < 0) std::abort();
}

void ReadAsLineFile(const std::string& path) {
    try {
        TextReader reader(path);
        const DataHeader header = ReadDataHeader(reader);
        if (header.noCols < 0 || (header.headed && header.noRows < 0)) std::abort();
        CutUnits(header.headerText);
        reader.rewind();
        while (!reader.atEof()) {
            reader.readIntegerWithPrefixes();
            reader.readRestOfLine();
            reader.skipLine();
            reader.readReal();
        }
    } catch (const PelorinError&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (size <= 300) {
        CheckRealToken(bytes);
        ParseIntegerToken(bytes, true);
        ParseDecimalText(bytes);
        if (CountPlainColumns(bytes) < 0) std::abort();
    }

    const std::string& path = InputPath();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);

    ReadAsDataFile(path, true);
    ReadAsDataFile(path, false);
    ReadAsLineFile(path);
    return 0;
}
