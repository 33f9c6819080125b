// Any bytes as a CSV/TSV data set (named .csv, so the format is taken from the
// name unless the bytes are NetCDF's): sniffed and with each delimiter given,
// and as the file's format detection reads it. Only PelorinError may end a
// reading, and what is read must hold together.

#include "fuzz/FuzzSupport.h"

#include "core/PelorinError.h"
#include "sources/CsvSource.h"

#include <cmath>
#include <cstdlib>

using namespace pelorin;

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzz::Scratch().file("data.csv");
    fuzz::WriteBytes(path, fuzz::Bytes(data, size));
    try {
        (void)DetectSourceFormat(path);
    } catch (const PelorinError&) {
    }
    for (const char delimiter : {'\0', ',', ';', '\t'}) {
        try {
            const DataSource s = ReadCsvSource(path, delimiter);
            const ExploreDataSet& set = *s.data;
            if (set.rows() < 1 || set.cols() < 1) std::abort();
            if (set.values().size() != static_cast<std::size_t>(set.rows() * set.cols())) std::abort();
            // What is written reads back as the same data.
            const std::string text = CsvText(set);
            fuzz::WriteBytes(path + ".back.csv", text);
            const DataSource back = ReadCsvSource(path + ".back.csv", ',');
            if (back.data->years() != set.years() || back.data->columns() != set.columns()) std::abort();
        } catch (const PelorinError&) {
        }
    }
    return 0;
}
