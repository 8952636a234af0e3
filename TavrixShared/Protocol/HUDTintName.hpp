#pragma once
// The accent colour of a toast; the UI maps each name to a colour of its theme.

#include "TavrixShared/Support/JsonDeclarations.hpp"

namespace tavrix {

enum class HUDTintName { cyan, green, orange, red, purple, secondary };

template <> struct json::EnumCases<HUDTintName> {
    static constexpr std::array cases = {
        std::pair{HUDTintName::cyan, std::string_view("cyan")},
        std::pair{HUDTintName::green, std::string_view("green")},
        std::pair{HUDTintName::orange, std::string_view("orange")},
        std::pair{HUDTintName::red, std::string_view("red")},
        std::pair{HUDTintName::purple, std::string_view("purple")},
        std::pair{HUDTintName::secondary, std::string_view("secondary")},
    };
};

} // namespace tavrix
