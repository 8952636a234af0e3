#pragma once
// Text measured and changed as people read it. A "character" is a grapheme cluster (an "é"
// written as e + combining accent is one, a flag is one), never a byte. Texts are UTF-8;
// ill-formed bytes count and convert as U+FFFD.

#include <cstddef>
#include <string>
#include <string_view>

namespace tavrix {

/// The number of characters (extended grapheme clusters).
size_t graphemeCount(std::string_view text);

/// The first `maxCount` characters of the text, cut only between characters; the bytes kept
/// are the text's own.
std::string graphemePrefix(std::string_view text, size_t maxCount);

/// The number of Unicode scalars.
size_t unicodeScalarCount(std::string_view text);

/// Full Unicode case mapping, independent of any locale ("Straße" -> "STRASSE").
std::string unicodeLowercased(std::string_view text);
std::string unicodeUppercased(std::string_view text);

/// White space and line breaks: the space separators, tab, U+000A to U+000D, U+0085, U+2028
/// and U+2029.
bool isWhitespaceOrNewline(char32_t scalar);

/// The text without white space and line breaks at both ends.
std::string trimmingWhitespaceAndNewlines(std::string_view text);

} // namespace tavrix
