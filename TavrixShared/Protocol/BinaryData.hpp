#pragma once
// Bytes that travel as one string of standard Base64 text (RFC 4648 alphabet, padded, no line
// breaks).

#include "TavrixShared/Support/JsonDeclarations.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tavrix {

struct BinaryData {
    std::vector<uint8_t> bytes;

    bool operator==(const BinaryData&) const = default;
};

std::string base64Encode(std::span<const uint8_t> bytes);
/// None for text that is not padded Base64 of the standard alphabet.
std::optional<std::vector<uint8_t>> base64Decode(std::string_view text);

template <> struct json::Codec<BinaryData> {
    static BinaryData decode(const Value& v, const Path& p);
    static Value encode(const BinaryData& d, const Path& p);
    static void write(std::string& out, const BinaryData& d, const Path& p) {
        stream::writeString(out, base64Encode(d.bytes), p);
    }
};

} // namespace tavrix
