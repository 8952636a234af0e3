#pragma once
// A name that comes from outside (a desktop entry's, an audio stream's) as the program shows it:
// one clean line of bounded length, whatever bytes it arrived as.

#include <cstddef>
#include <string>
#include <string_view>

namespace tavrix::text {

/// Unicode scalars a name keeps: the longest application id a sandbox or a bus name allows, so
/// no real name is cut.
inline constexpr std::size_t maximumNameLength = 255;

/// The bytes as valid UTF-8 (`validUTF8`) on one line of at most `maxLength` scalars: terminal
/// escape sequences removed, each run of blanks, tabs and line breaks one blank (none at either
/// end), the other controls (C0, DEL, C1) and the bidirectional formatting marks dropped.
std::string oneLineName(std::string_view bytes, std::size_t maxLength = maximumNameLength);

/// Terminal escape sequences (control sequences, operating-system commands, two-character
/// escapes and lone escapes) removed; a text without ESC comes back unchanged.
std::string withoutTerminalEscapes(std::string_view text);

} // namespace tavrix::text
