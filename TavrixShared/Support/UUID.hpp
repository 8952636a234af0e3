#pragma once
// A 128-bit identifier: random version 4, written upper-case, read in either case.

#include "TavrixShared/Support/JsonDeclarations.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavrix {

struct UUID {
    std::array<uint8_t, 16> bytes{};

    /// A new random (version 4) identifier.
    static UUID random();
    /// "E621E1F8-C36C-495A-93FC-0C247A3E6E5F" in either letter case; none for anything else.
    static std::optional<UUID> parse(std::string_view text);
    /// A fixed identifier written in the source; stops the process if the text is not one.
    static UUID fromLiteral(std::string_view text);

    /// Upper-case, with hyphens.
    std::string string() const;

    auto operator<=>(const UUID&) const = default;
};

template <> struct json::Codec<UUID> {
    static UUID decode(const Value& v, const Path& p);
    static Value encode(const UUID& u, const Path& p);
    static void write(std::string& out, const UUID& u, const Path& p) { stream::writeString(out, u.string(), p); }
};

} // namespace tavrix

template <> struct std::hash<tavrix::UUID> {
    size_t operator()(const tavrix::UUID& u) const noexcept;
};
