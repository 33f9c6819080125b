#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace pelorin {

// SHA-256 (FIPS 180-4), fed in pieces of any size. The record of how an
// output was made names each input by this digest, so a changed input is
// found whatever its name or time stamp says.
class Sha256 {
public:
    Sha256();
    void add(std::string_view bytes);
    // The digest; the object is spent afterwards.
    std::array<std::uint8_t, 32> finish();
    // The digest as 64 lower-case hexadecimal digits.
    std::string finishHex();

    // Whether the processor's SHA instructions hash the blocks where it has
    // them (the default); the same digest either way, several times faster
    // with them. For tests of the plain code.
    static void useShaInstructions(bool use);

private:
    void blocks(const std::uint8_t* p, std::size_t count);
    void block(const std::uint8_t* p);
    std::array<std::uint32_t, 8> h_;
    std::array<std::uint8_t, 64> buffer_{};
    std::size_t used_ = 0;
    std::uint64_t length_ = 0;
};

std::string Sha256Hex(std::string_view bytes);

}  // namespace pelorin
