/*
 * Turns the helper's raw arguments into a UIProgramArguments value. The argc/argv overload drops
 * the program name and hands views to the span overload, which walks the list once and asks
 * parseStrictInt32 whether a flag can take the next argument with it. The result holds only
 * integers and a bool, so it does not point back into argv.
 */
#include "TavrixUI/Shell/Model/UIProgramArguments.hpp"

#include "TavrixShared/Services/AppIdentity.hpp"

#include <limits>
#include <vector>

namespace tavrix {

std::optional<int32_t> parseStrictInt32(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    // Accumulated as a magnitude, so INT32_MIN parses and anything past the range stops early.
    const int64_t limit = negative ? -static_cast<int64_t>(std::numeric_limits<int32_t>::min())
                                   : std::numeric_limits<int32_t>::max();
    int64_t magnitude = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        magnitude = magnitude * 10 + (c - '0');
        // Checked after each digit, which also keeps the int64 from overflowing however long the
        // text is. "2147483648" stops here, while "-2147483648" passes because its limit is one
        // higher.
        if (magnitude > limit) return std::nullopt;
    }
    return static_cast<int32_t>(negative ? -magnitude : magnitude);
}

UIProgramArguments UIProgramArguments::scan(std::span<const std::string_view> args) {
    UIProgramArguments out;
    size_t i = 0;
    while (i < args.size()) {
        const std::string_view arg = args[i];
        // Parsed before the flag is known. In "--ipc-fd --telemetry-fd 5" the first flag finds no
        // number and advances by one, so telemetryFD still becomes 5.
        const std::optional<int32_t> next = i + 1 < args.size() ? parseStrictInt32(args[i + 1]) : std::nullopt;
        if (arg == "--ipc-fd" && next) {
            out.ipcFD = *next;
            i += 2;
        } else if (arg == "--telemetry-fd" && next) {
            out.telemetryFD = *next;
            i += 2;
        } else {
            if (arg == "--prewarm") out.prewarm = true;
            i += 1;
        }
    }
    return out;
}

UIProgramArguments UIProgramArguments::scan(int argc, const char* const* argv) {
    std::vector<std::string_view> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    return scan(args);
}

std::string UIProgramArguments::usageLine() {
    return std::string(AppIdentity::uiHelperName) + " is an internal UI helper launched by " +
           std::string(AppIdentity::appName) + ".\n";
}

} // namespace tavrix
