#pragma once
// Unicode scalars of UTF-8 text, for the cleaning and checking code of InputSanitizer.

#include <unicode/utf8.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace tavrix::InputSanitizer::detail {

inline constexpr char32_t replacementScalar = U'\uFFFD';

/// The scalar at byte `i`, advancing `i`; an ill-formed sequence reads as U+FFFD, or as none
/// when `valid` is given (then set to false).
inline char32_t nextScalar(std::string_view text, size_t& i, bool* valid = nullptr) {
    UChar32 c;
    int32_t index = static_cast<int32_t>(i);
    U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), index, static_cast<int32_t>(text.size()), c);
    i = static_cast<size_t>(index);
    if (c >= 0) return static_cast<char32_t>(c);
    if (valid) *valid = false;
    return replacementScalar;
}

inline void appendScalar(std::string& out, char32_t c) {
    uint8_t buf[U8_MAX_LENGTH];
    int32_t len = 0;
    U8_APPEND_UNSAFE(buf, len, static_cast<UChar32>(c));
    out.append(reinterpret_cast<const char*>(buf), static_cast<size_t>(len));
}

} // namespace tavrix::InputSanitizer::detail
