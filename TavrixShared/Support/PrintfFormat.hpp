#pragma once
// printf-style formatting with typed arguments, for format texts that come from string tables.
// A table is data, not code: its specifiers are checked against the arguments actually given,
// and a mismatch is reported instead of reaching the C library's printf with the wrong types.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace tavrix {

/// One argument of a formatted text.
using FormatArg = std::variant<std::string, int64_t, double>;

/// Fills `format` with `args`. Specifiers: %d %i %u %x %X %o for integers, %f %F %e %E %g %G
/// for floating-point numbers, %@ and %s for texts, and %%; each may carry a position ("%2$@",
/// then every specifier must), the flags - + space 0 #, a width and a precision (for a text,
/// the most characters shown); length modifiers (h hh l ll q z t j L) are read and ignored.
/// Floating-point numbers use `decimalSeparator`; nothing depends on the process locale.
/// None when the format is malformed, names an argument that is missing or of another type,
/// or asks for a width or precision above 4096. Arguments the format does not use are ignored.
std::optional<std::string> formatPrintf(std::string_view format, std::span<const FormatArg> args,
                                        std::string_view decimalSeparator = ".");

} // namespace tavrix
