#include "TavrixShared/Support/UUID.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <sys/random.h>

namespace tavrix {

UUID UUID::random() {
    UUID u;
    size_t got = 0;
    while (got < u.bytes.size()) {
        const ssize_t n = getrandom(u.bytes.data() + got, u.bytes.size() - got, 0);
        if (n > 0) got += static_cast<size_t>(n);
        else if (n < 0 && errno != EINTR) {
            std::random_device rd;
            for (auto& b : u.bytes) b = static_cast<uint8_t>(rd());
            break;
        }
    }
    u.bytes[6] = static_cast<uint8_t>((u.bytes[6] & 0x0F) | 0x40);
    u.bytes[8] = static_cast<uint8_t>((u.bytes[8] & 0x3F) | 0x80);
    return u;
}

namespace {
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
} // namespace

std::optional<UUID> UUID::parse(std::string_view text) {
    if (text.size() != 36) return std::nullopt;
    UUID u;
    size_t byte = 0;
    for (size_t i = 0; i < text.size();) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (text[i] != '-') return std::nullopt;
            ++i;
            continue;
        }
        const int hi = hexValue(text[i]);
        const int lo = hexValue(text[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        u.bytes[byte++] = static_cast<uint8_t>(hi << 4 | lo);
        i += 2;
    }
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
    const std::string s = Codec<std::string>::decode(v, p);
    if (auto u = UUID::parse(s)) return *u;
    fail(p, "Attempted to decode UUID from invalid UUID string.");
}

} // namespace tavrix

size_t std::hash<tavrix::UUID>::operator()(const tavrix::UUID& u) const noexcept {
    uint64_t a, b;
    std::memcpy(&a, u.bytes.data(), 8);
    std::memcpy(&b, u.bytes.data() + 8, 8);
    return static_cast<size_t>(a ^ (b * 0x9E3779B97F4A7C15ull));
}
