// Reading speed of a data file: the scan, the reader's numbers alone, and
// a baseline that parses the same numbers from memory with the standard
// library. The scan should cost about as much as parsing its numbers once.
//
// read_bench [FILE]   without FILE, a 200 x 100,000 headed file is made with
//                     make-dataset (the environment variable
//                     PELORIN_MAKE_DATASET overrides its path).

#include "core/DataFile.h"
#include "core/PelorinError.h"
#include "core/TextReader.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>

namespace fs = std::filesystem;
using namespace pelorin;

namespace {

constexpr int kRuns = 3;

// Best of kRuns, in seconds: the first run also warms the page cache.
double BestSeconds(const std::function<void()>& work) {
    // Larger than any real run time, so the first run replaces it.
    double best = 1e300;
    for (int i = 0; i < kRuns; ++i) {
        // The steady clock cannot jump when the system time is set, so no run comes out too short
        // or negative.
        const auto t0 = std::chrono::steady_clock::now();
        work();
        const std::chrono::duration<double> d = std::chrono::steady_clock::now() - t0;
        if (d.count() < best) best = d.count();
    }
    return best;
}

// MB here is 10^6 bytes. For example 100,000,000 bytes holding 20,000,000 numbers read in 0.5 s
// give 200 MB/s and 25 ns/number.
void Report(const char* what, double seconds, double bytes, double numbers) {
    std::printf("%-34s %9.3f s %9.1f MB/s %8.2f ns/number\n", what, seconds, bytes / seconds / 1e6,
                seconds * 1e9 / numbers);
}

std::string MakeDataset(const fs::path& folder) {
    const char* tool = std::getenv("PELORIN_MAKE_DATASET");
    // The environment variable and the macro share one name: the macro must be defined by the
    // build and serves when the variable is not set.
    const std::string toolPath = tool ? tool : PELORIN_MAKE_DATASET;
    const std::string out = (folder / "bench.asg").string();
    // The single quotes keep a path with spaces one word for the shell that std::system starts.
    const std::string command = "'" + toolPath + "' --cols 200 --rows 100000 --missing 0.02 '" + out + "'";
    std::printf("generating: %s\n", command.c_str());
    // The tool may print to the same terminal; without the flush this line could appear after its
    // output.
    std::fflush(stdout);
    if (std::system(command.c_str()) != 0) throw PelorinError("make-dataset failed", out, 0, PelorinError::Kind::Io);
    return out;
}

// Skips the three header lines of a headed file held in memory.
const char* AfterHeader(const std::string& text) {
    const char* p = text.data();
    const char* end = p + text.size();
    for (int line = 0; line < 3 && p < end; ++line) {
        while (p < end && *p != '\n' && *p != '\r') ++p;
        // CR LF, a lone CR and a lone LF each end one line. A text with fewer than three lines
        // leaves p at the end, and ParseAll then finds no numbers.
        if (p < end && *p == '\r') ++p;
        if (p < end && *p == '\n') ++p;
    }
    return p;
}

// Splits the text after its header into runs of bytes above 32 and hands parse the start and end
// of each. The sum gives the callers a result to compare and keeps the parsing from being
// optimised away. count is set back to 0 on each call, so repeated timing runs do not add up.
template <typename Parse>
double ParseAll(const std::string& text, long& count, Parse parse) {
    const char* p = AfterHeader(text);
    const char* end = text.data() + text.size();
    double sum = 0;
    count = 0;
    for (;;) {
        while (p < end && static_cast<unsigned char>(*p) <= 32) ++p;
        if (p == end) break;
        const char* tokenEnd = p;
        while (tokenEnd < end && static_cast<unsigned char>(*tokenEnd) > 32) ++tokenEnd;
        sum += parse(p, tokenEnd);
        ++count;
        p = tokenEnd;
    }
    return sum;
}

}  // namespace

int main(int argc, char** argv) {
    fs::path tempFolder;
    try {
        std::string path;
        if (argc > 1) {
            path = argv[1];
        } else {
            // mkdtemp writes the chosen name over the X's, so the pattern has to be a writable
            // array and not a literal.
            char pattern[] = "/tmp/pelorin-bench-XXXXXX";
            if (!mkdtemp(pattern)) throw PelorinError("cannot make a temporary folder", {}, 0, PelorinError::Kind::Io);
            // Set just for a folder made here: an empty tempFolder tells both exits that the data
            // file is the user's and nothing is to be deleted.
            tempFolder = pattern;
            path = MakeDataset(tempFolder);
        }
        const double bytes = static_cast<double>(fs::file_size(path));

        auto state = std::make_unique<ProgramState>();
        state->DataFileName1 = path;
        const double scan = BestSeconds([&] { ScanDataFiles(*state, false, true); });
        // The cast comes before the product, so it is computed in floating point and cannot
        // overflow an int: 100,000 rows of 200 columns give 20,000,000.
        const double numbers = static_cast<double>(state->TotalRows) * state->MaxNoCols;
        std::printf("file: %s\n%.1f MB, %d columns x %d rows = %.0f numbers, range %g .. %g\n\n", path.c_str(),
                    bytes / 1e6, state->MaxNoCols, state->TotalRows, numbers, state->MinValue, state->MaxValue);
        Report("ScanDataFiles", scan, bytes, numbers);

        double readerSum = 0;
        // Each run opens the file anew and reads the header first, which leaves the reader at the
        // first value. The sum restarts too, so it ends as that of one run.
        const double reader = BestSeconds([&] {
            TextReader r(path);
            const DataHeader h = ReadDataHeader(r);
            readerSum = 0;
            for (long i = 0, n = static_cast<long>(h.noRows) * h.noCols; i < n; ++i) readerSum += r.readReal();
        });
        Report("TextReader::readReal, all numbers", reader, bytes, numbers);

        // Loaded outside the timed work, so the two baselines below measure parsing without any
        // file access. The inner block frees the stream's own copy before they start.
        std::string text;
        {
            std::ifstream in(path, std::ios::binary);
            std::ostringstream all;
            all << in.rdbuf();
            text = all.str();
        }
        long count = 0;
        double fromCharsSum = 0, strtodSum = 0;
        const double fromChars = BestSeconds([&] {
            // from_chars leaves v as it is when it fails, so a token it cannot parse adds 0 and is
            // still counted.
            fromCharsSum = ParseAll(text, count, [](const char* b, const char* e) {
                double v = 0;
                std::from_chars(b, e, v);
                return v;
            });
        });
        Report("std::from_chars, from memory", fromChars, bytes, static_cast<double>(count));
        const double strtod = BestSeconds([&] {
            // strtod needs no end: it stops at the blank after the token, and at the last token at
            // the null byte that closes the string.
            strtodSum = ParseAll(text, count, [](const char* b, const char*) { return std::strtod(b, nullptr); });
        });
        Report("std::strtod, from memory", strtod, bytes, static_cast<double>(count));

        // Above 1 the scan is the slower one: 0.30 s against 0.20 s prints 1.50.
        std::printf("\nscan / from_chars baseline: %.2f\n", scan / fromChars);
        // An exact comparison works because all three add in file order: equal parsed values give
        // equal sums to the last bit. Seventeen digits are enough to tell any two doubles apart.
        if (readerSum != fromCharsSum || strtodSum != fromCharsSum)
            std::printf("warning: the sums differ (%.17g, %.17g, %.17g)\n", readerSum, fromCharsSum, strtodSum);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "read_bench: %s\n", e.what());
        // The path object deletes nothing by itself, so the failing exit has to remove the
        // generated data as the normal one does.
        if (!tempFolder.empty()) fs::remove_all(tempFolder);
        return 1;
    }
    if (!tempFolder.empty()) fs::remove_all(tempFolder);
    return 0;
}
