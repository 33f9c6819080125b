#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace pelorin {

// SHA-256, fed in pieces of any size. The record of how an output was made
// names each input by this digest, so a changed input is found whatever its
// name or time stamp says. The hashing is the system's cryptography
// library's, which uses the processor's SHA instructions where it has them:
// the record of a run over a large file then costs less than reading it.
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;
    void add(std::string_view bytes);
    // The digest; the object is spent afterwards.
    std::array<std::uint8_t, 32> finish();
    // The digest as 64 lower-case hexadecimal digits.
    std::string finishHex();

private:
    struct Context;
    std::unique_ptr<Context> context_;
};

std::string Sha256Hex(std::string_view bytes);

}  // namespace pelorin
