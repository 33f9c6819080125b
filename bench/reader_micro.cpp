// Micro-benchmarks of the number reader (Google Benchmark): a line of typical
// data values read through TextReader::readReal, the same text through
// std::from_chars, and the scan of a small headed file on one thread and on
// two. They assert nothing; bench/run prints them beside its figures.

#include "core/DataFile.h"
#include "core/ProgramState.h"
#include "core/TextReader.h"

#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace pelorin;

namespace {

// `rows` rows of 200 values with four decimals, about 2 % missing.
std::string Matrix(int rows) {
    std::string text;
    unsigned seed = 1;
    char buf[32];
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < 200; ++c) {
            seed = seed * 1103515245u + 12345u;
            const bool missing = (seed >> 16) % 50 == 0;
            const unsigned v = (seed >> 8) % 60000;
            const auto end = missing ? std::to_chars(buf, buf + sizeof buf, -999).ptr
                                     : std::to_chars(buf, buf + sizeof buf, 1.0 + v / 10000.0, std::chars_format::fixed, 4).ptr;
            text.append(buf, end);
            text += c == 199 ? '\n' : ' ';
        }
    }
    return text;
}

class TempFile {
public:
    explicit TempFile(const std::string& text) : path_(fs::temp_directory_path() / ("pelorin-micro-" + std::to_string(::getpid()) + ".asg")) {
        std::ofstream(path_, std::ios::binary) << text;
    }
    ~TempFile() { fs::remove(path_); }
    std::string path() const { return path_.string(); }

private:
    fs::path path_;
};

void ReadRealOnBuffer(benchmark::State& st) {
    const TempFile file(Matrix(2000));
    std::int64_t numbers = 0;
    for (auto _ : st) {
        TextReader reader(file.path());
        double sum = 0;
        for (int i = 0; i < 2000 * 200; ++i) sum += reader.readReal();
        benchmark::DoNotOptimize(sum);
        numbers += 2000 * 200;
    }
    st.SetItemsProcessed(numbers);
}
BENCHMARK(ReadRealOnBuffer)->Unit(benchmark::kMillisecond);

void FromCharsOnBuffer(benchmark::State& st) {
    const std::string text = Matrix(2000);
    std::int64_t numbers = 0;
    for (auto _ : st) {
        const char* p = text.data();
        const char* const e = p + text.size();
        double sum = 0;
        while (p < e) {
            while (p < e && static_cast<unsigned char>(*p) <= 32) ++p;
            double v = 0;
            const auto r = std::from_chars(p, e, v);
            if (r.ec != std::errc()) break;
            sum += v;
            p = r.ptr;
            ++numbers;
        }
        benchmark::DoNotOptimize(sum);
    }
    st.SetItemsProcessed(numbers);
}
BENCHMARK(FromCharsOnBuffer)->Unit(benchmark::kMillisecond);

// The whole scan of a 200 x 20,000 headed file; the argument is the size from
// which the scan takes two threads (0: always one).
void ScanFile(benchmark::State& st) {
    const TempFile file("200 Micro (run) UNITS (m)\n20000\n50\n" + Matrix(20000));
    for (auto _ : st) {
        ProgramState state;
        state.scanOptions.twoThreadsFrom = st.range(0) ? 1 : std::uint64_t{1} << 62;
        state.DataFileName1 = file.path();
        ScanDataFiles(state, false, true);
        benchmark::DoNotOptimize(state.MaxValue);
    }
    st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations()) * static_cast<std::int64_t>(fs::file_size(file.path())));
}
BENCHMARK(ScanFile)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
