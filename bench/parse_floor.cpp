// The least a program that reads every number of a file must spend: the
// file read in 256 KiB blocks and each token parsed with std::from_chars,
// nothing kept but a sum so the work cannot be left out.
//
// parse_floor FILE...

#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>

int main(int argc, char** argv) {
    constexpr std::size_t kBlock = 256 * 1024;
    std::unique_ptr<char[]> buf(new char[kBlock + 512]);
    double sum = 0;
    long count = 0;
    for (int i = 1; i < argc; ++i) {
        std::FILE* f = std::fopen(argv[i], "rb");
        if (!f) {
            std::perror(argv[i]);
            return 1;
        }
        std::size_t kept = 0;
        for (;;) {
            const std::size_t got = std::fread(buf.get() + kept, 1, kBlock, f);
            const bool last = got == 0;
            const char* p = buf.get();
            const char* const end = buf.get() + kept + got;
            // Up to the last blank unless the file has ended: a token cut by
            // the block's end waits for the next block.
            const char* stop = end;
            if (!last)
                while (stop > p && static_cast<unsigned char>(stop[-1]) > 32) --stop;
            while (p < stop) {
                while (p < stop && static_cast<unsigned char>(*p) <= 32) ++p;
                const char* t = p;
                while (p < stop && static_cast<unsigned char>(*p) > 32) ++p;
                if (t == p) break;
                double v;
                if (*t == '+') ++t;
                if (std::from_chars(t, p, v).ec == std::errc()) {
                    sum += v;
                    ++count;
                }
            }
            kept = static_cast<std::size_t>(end - stop);
            std::memmove(buf.get(), stop, kept);
            if (last) break;
        }
        std::fclose(f);
    }
    std::printf("%ld numbers, sum %.6g\n", count, sum);
    return 0;
}
