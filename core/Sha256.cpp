/*
 * Computes SHA-256 through OpenSSL's EVP interface, as raw bytes or hexadecimal text. The
 * constructor starts the digest, add feeds it, and a single finish or finishHex ends it.
 */
#include "core/Sha256.h"

#include <new>

#include <openssl/evp.h>

namespace pelorin {

struct Sha256::Context {
    EVP_MD_CTX* md = nullptr;
    ~Context() { EVP_MD_CTX_free(md); }
};

// The library fails only where it cannot allocate its context.
Sha256::Sha256() : context_(std::make_unique<Context>()) {
    context_->md = EVP_MD_CTX_new();
    // A throw here still frees the context, because context_ is already built and its destructor
    // runs.
    if (!context_->md || EVP_DigestInit_ex(context_->md, EVP_sha256(), nullptr) != 1) throw std::bad_alloc();
}

// Defined here, where Context is complete, as unique_ptr needs that to delete it.
Sha256::~Sha256() = default;

void Sha256::add(std::string_view bytes) {
    if (!bytes.empty() && EVP_DigestUpdate(context_->md, bytes.data(), bytes.size()) != 1) throw std::bad_alloc();
}

std::array<std::uint8_t, 32> Sha256::finish() {
    std::array<std::uint8_t, 32> digest{};
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context_->md, digest.data(), &length) != 1 || length != digest.size())
        throw std::bad_alloc();
    return digest;
}

std::string Sha256::finishHex() {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (std::uint8_t byte : finish()) {
        // High half first: byte 0xa3 becomes "a3".
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 15];
    }
    return hex;
}

std::string Sha256Hex(std::string_view bytes) {
    Sha256 hash;
    hash.add(bytes);
    return hash.finishHex();
}

}  // namespace pelorin
