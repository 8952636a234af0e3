#pragma once
// Limits, clamps and text cleaning for everything that comes from outside the system's own
// code: values from files, backups and imports, names typed or read, texts bound for the log,
// proposed file names and stored hot keys. Every function is pure, never fails and may be
// called from any thread. Text lengths are counted in characters (grapheme clusters) or in
// Unicode scalars as each function says, never in bytes; no text function looks at more than
// four times its output length of input, so a huge hostile text costs bounded work.
// The document clean-ups and the bounded readers of the same namespace are in
// Services/ImportedSettingsSanitizer.hpp and Services/BoundedRead.hpp.

#include "TavrixShared/Model/EQBand.hpp"
#include "TavrixShared/Model/EQPreset.hpp"
#include "TavrixShared/Model/HotKeyBinding.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tavrix::InputSanitizer {

inline constexpr int64_t maxImportBytes = 2097152;
inline constexpr int64_t maxImportLines = 10000;
/// Unicode scalars of one imported line.
inline constexpr int64_t maxImportLineChars = 4096;
inline constexpr size_t maxBands = 32;
inline constexpr size_t maxPresetsInLibrary = 512;
inline constexpr size_t maxMapEntries = 512;
inline constexpr size_t maxPresetNameLength = 80;
inline constexpr size_t maxBandNameLength = 64;
inline constexpr size_t maxLogURLLength = 200;
inline constexpr size_t maxLogLineLength = 1024;
inline constexpr int64_t maxIPCPayloadBytes = 2048;

inline constexpr double hardMinFreqHz = 20, hardMaxFreqHz = 20000;
inline constexpr double hardMinGainDB = -24, hardMaxGainDB = 24;
inline constexpr double hardMinQ = 0.1, hardMaxQ = 20;
inline constexpr double hardMinPreampDB = -24, hardMaxPreampDB = 12;
inline constexpr double hardMinDynamicRangeDB = -24, hardMaxDynamicRangeDB = 24;
inline constexpr double hardMinDynamicThresholdDB = -60, hardMaxDynamicThresholdDB = 0;
inline constexpr double hardMinBassMagicAmount = 0, hardMaxBassMagicAmount = 1;
inline constexpr double hardMinBassMagicCutoffHz = 55, hardMaxBassMagicCutoffHz = 130;

/// `fallback` for a non-finite value; otherwise limited to at most `max`, then raised to `min`
/// (so with `min` above `max` the result is `min`).
double clampFinite(double value, double min, double max, double fallback);
float clampFiniteFloat(float value, float min, float max, float fallback);

/// Frequency within the hard limits (1000 Hz when non-finite), Q within [minQ, maxQ] (1 when
/// non-finite), gain within [minGainDB, maxGainDB] for gain types and 0 for the others, the
/// name a clean line of 64 characters (the type's short label when empty), the dynamic fields
/// only on gain types and within their hard limits.
EQBand sanitizeBand(const EQBand& band, double minGainDB, double maxGainDB, double minQ, double maxQ);
std::string sanitizeBandName(std::string_view name, std::string_view fallback);
/// The first 32 bands cleaned, the preamp limited, and limiter, crossfeed and balance always
/// written out so later encodings state them.
EQPreset sanitizePreset(const EQPreset& preset, double minPreampDB, double maxPreampDB, double minGainDB,
                        double maxGainDB, double minQ, double maxQ);

/// Terminal escape sequences (control sequences, operating-system commands, two-character
/// escapes and lone escapes) removed; a text without ESC comes back unchanged.
std::string stripANSIEscapes(std::string_view text);
/// One clean line of at most `maxLength` Unicode scalars: line breaks and tabs become one
/// blank, other controls and the bidirectional formatting marks are dropped, and horizontal
/// white space is trimmed from both ends.
std::string sanitizeLogLine(std::string_view text, size_t maxLength = maxLogLineLength);
/// A clean line with runs of white space joined to single blanks, at most `maxLength`
/// characters; `fallback` unchanged when nothing is left.
std::string sanitizePresetName(std::string_view name, std::string_view fallback,
                               size_t maxLength = maxPresetNameLength);
/// A URL text for the log: percent-encoded controls become "_", then a clean line of at most
/// `maxLength` characters.
std::string sanitizeURLForLog(std::string_view url, size_t maxLength = maxLogURLLength);
/// A file name without path separators, "..", reserved characters or leading and trailing
/// dots, underscores and hyphens; `fallback` unchanged when nothing is left.
std::string sanitizeExportFilename(std::string_view name, std::string_view fallback,
                                   size_t maxLength = maxPresetNameLength);

/// A safe binding with its modifiers reduced to the allowed mask; otherwise the fallback's
/// keys, switched off.
HotKeyBinding sanitizeHotKeyBinding(const HotKeyBinding& binding, const HotKeyBinding& fallback);

} // namespace tavrix::InputSanitizer
