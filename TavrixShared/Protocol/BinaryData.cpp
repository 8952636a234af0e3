/*
 * Turns bytes into padded Base64 and back, three bytes to four characters at a time. The encoder
 * treats a last group of one or two bytes apart; the decoder works out the padding first and gives
 * up at the first character that does not belong. The codec wraps both and turns a refused text
 * into a decoding failure at the given path.
 */
#include "TavrixShared/Protocol/BinaryData.hpp"

#include "TavrixShared/Support/Json.hpp"

namespace tavrix {

namespace {
constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The inverse of kAlphabet. "=" also gives -1, which is how the decoder refuses padding anywhere
// but at the end.
int sextet(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}
} // namespace

std::string base64Encode(std::span<const uint8_t> bytes) {
    std::string out;
    // Rounds up to whole groups: 4 bytes need (4 + 2) / 3 * 4 = 8 characters.
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const uint32_t n = uint32_t(bytes[i]) << 16 | uint32_t(bytes[i + 1]) << 8 | bytes[i + 2];
        out += kAlphabet[n >> 18 & 63];
        out += kAlphabet[n >> 12 & 63];
        out += kAlphabet[n >> 6 & 63];
        out += kAlphabet[n & 63];
    }
    const size_t rest = bytes.size() - i;
    // One byte left gives two characters and "==", two give three and "=". The single byte 0x4D
    // becomes "TQ==".
    if (rest > 0) {
        uint32_t n = uint32_t(bytes[i]) << 16;
        if (rest == 2) n |= uint32_t(bytes[i + 1]) << 8;
        out += kAlphabet[n >> 18 & 63];
        out += kAlphabet[n >> 12 & 63];
        out += rest == 2 ? kAlphabet[n >> 6 & 63] : '=';
        out += '=';
    }
    return out;
}

std::optional<std::vector<uint8_t>> base64Decode(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    size_t padding = 0;
    // At most two "=" count as padding, so in "A===" the second character still goes through
    // sextet and fails.
    if (!text.empty() && text.back() == '=') padding = text.size() >= 2 && text[text.size() - 2] == '=' ? 2 : 1;
    std::vector<uint8_t> out;
    out.reserve(text.size() / 4 * 3);
    for (size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        const size_t pad = last ? padding : 0;
        uint32_t n = 0;
        for (size_t k = 0; k < 4; ++k) {
            // A padded place adds six zero bits, which keeps the real bits at the same positions
            // as in a full group.
            const int s = k < 4 - pad ? sextet(text[i + k]) : 0;
            if (s < 0) return std::nullopt;
            n = n << 6 | uint32_t(s);
        }
        out.push_back(uint8_t(n >> 16));
        if (pad < 2) out.push_back(uint8_t(n >> 8));
        if (pad < 1) out.push_back(uint8_t(n));
    }
    return out;
}

BinaryData json::Codec<BinaryData>::decode(const Value& v, const Path& p) {
    const std::string text = Codec<std::string>::decode(v, p);
    auto bytes = base64Decode(text);
    if (!bytes) fail(p, "Encountered Data is not valid Base64.");
    return BinaryData{std::move(*bytes)};
}
json::Value json::Codec<BinaryData>::encode(const BinaryData& d, const Path&) { return base64Encode(d.bytes); }

} // namespace tavrix
