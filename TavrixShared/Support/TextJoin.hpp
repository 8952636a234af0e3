#pragma once
// Lists of names written into one line of text (log lines, tooltips, markers).

#include <string>
#include <string_view>
#include <vector>

namespace tavrix {

/// The parts in order with `separator` between them; empty for no parts.
inline std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (const std::string& part : parts) {
        if (!out.empty()) out += separator;
        out += part;
    }
    return out;
}

} // namespace tavrix
