/*
 * Makes, reads, writes and hashes 16-byte identifiers. Text comes in through parse(), which
 * answers a malformed one with no value; fromLiteral() and the JSON decoder build on it and differ
 * only in how they treat that failure. Text goes out through string(), also for JSON, so an
 * identifier read in lower case is written back in upper case.
 */
#include "TavrixShared/Support/UUID.hpp"

#include "TavrixShared/Support/Json.hpp"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <sys/random.h>

namespace tavrix {

UUID UUID::random() {
    UUID u;
    size_t got = 0;
    // getrandom may fill only part of the buffer, so each round continues behind the bytes already
    // there; a call interrupted by a signal (EINTR) is tried again.
    while (got < u.bytes.size()) {
        const ssize_t n = getrandom(u.bytes.data() + got, u.bytes.size() - got, 0);
        if (n > 0) got += static_cast<size_t>(n);
        else if (n < 0 && errno != EINTR) {
            // After any other error all 16 bytes are drawn anew, and the break still leads to the
            // fixed bits below.
            std::random_device rd;
            for (auto& b : u.bytes) b = static_cast<uint8_t>(rd());
            break;
        }
    }
    // The high half of byte 6 becomes the version, 4 (0xAB turns into 0x4B), and the top two bits
    // of byte 8 become the variant, binary 10 (0xFF turns into 0xBF).
    u.bytes[6] = static_cast<uint8_t>((u.bytes[6] & 0x0F) | 0x40);
    u.bytes[8] = static_cast<uint8_t>((u.bytes[8] & 0x3F) | 0x80);
    return u;
}

namespace {
// The value of each hex digit, -1 for every other byte: one load per digit.
constexpr std::array<int8_t, 256> kHexValues = [] {
    std::array<int8_t, 256> t{};
    t.fill(-1);
    for (int c = '0'; c <= '9'; ++c) t[c] = static_cast<int8_t>(c - '0');
    for (int c = 'a'; c <= 'f'; ++c) t[c] = static_cast<int8_t>(c - 'a' + 10);
    for (int c = 'A'; c <= 'F'; ++c) t[c] = static_cast<int8_t>(c - 'A' + 10);
    return t;
}();
// Where each byte's two digits start in "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx".
constexpr std::array<uint8_t, 16> kDigitOffsets = {0, 2, 4, 6, 9, 11, 14, 16, 19, 21, 24, 26, 28, 30, 32, 34};
} // namespace

std::optional<UUID> UUID::parse(std::string_view text) {
    if (text.size() != 36) return std::nullopt;
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    if (s[8] != '-' || s[13] != '-' || s[18] != '-' || s[23] != '-') return std::nullopt;
    UUID u;
    int bad = 0;
    for (size_t i = 0; i < 16; ++i) {
        const int hi = kHexValues[s[kDigitOffsets[i]]];
        const int lo = kHexValues[s[kDigitOffsets[i] + 1]];
        // -1 has its sign bit set and OR keeps it, so one bad digit anywhere leaves `bad`
        // negative, and a single test after the loop is enough.
        bad |= hi | lo;
        u.bytes[i] = static_cast<uint8_t>(static_cast<unsigned>(hi) << 4 | static_cast<unsigned>(lo));
    }
    if (bad < 0) return std::nullopt;
    return u;
}

UUID UUID::fromLiteral(std::string_view text) {
    auto u = parse(text);
    if (!u) {
        std::fprintf(stderr, "UUID literal is malformed: %.*s\n", static_cast<int>(text.size()), text.data());
        std::abort();
    }
    return *u;
}

std::string UUID::string() const {
    static constexpr char digits[] = "0123456789ABCDEF";
    char text[36];
    char* out = text;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) *out++ = '-';
        *out++ = digits[bytes[i] >> 4];
        *out++ = digits[bytes[i] & 0x0F];
    }
    return std::string(text, sizeof text);
}

UUID json::Codec<UUID>::decode(const Value& v, const Path& p) {
    if (auto u = UUID::parse(stringText(v, p))) return *u;
    fail(p, "Attempted to decode UUID from invalid UUID string.");
}
json::Value json::Codec<UUID>::encode(const UUID& u, const Path&) { return u.string(); }

} // namespace tavrix

size_t std::hash<tavrix::UUID>::operator()(const tavrix::UUID& u) const noexcept {
    uint64_t a, b;
    std::memcpy(&a, u.bytes.data(), 8);
    std::memcpy(&b, u.bytes.data() + 8, 8);
    // A plain XOR would give 0 for every identifier whose two halves are equal; multiplying one
    // half first avoids that.
    return static_cast<size_t>(a ^ (b * 0x9E3779B97F4A7C15ull));
}
