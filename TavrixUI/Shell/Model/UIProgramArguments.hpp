#pragma once
// The UI program's command line: --ipc-fd N (required to run), --telemetry-fd N, --prewarm.
// Flags match exactly; a flag whose value is missing or not a 32-bit decimal integer is skipped
// alone, so its would-be value is read as an argument of its own; a later flag wins.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tavrix {

struct UIProgramArguments {
    int32_t ipcFD = -1;
    int32_t telemetryFD = -1;
    bool prewarm = false;

    /// The arguments after the program name.
    static UIProgramArguments scan(std::span<const std::string_view> args);
    static UIProgramArguments scan(int argc, const char* const* argv);

    /// "TavrixUI is an internal UI helper launched by Tavrix." and a newline.
    static std::string usageLine();

    bool operator==(const UIProgramArguments&) const = default;
};

/// An optional single sign, then one or more ASCII digits and nothing else, within int32.
std::optional<int32_t> parseStrictInt32(std::string_view text);

} // namespace tavrix
