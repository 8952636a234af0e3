#pragma once
// The slot of the A/B comparison.

#include "TavrixShared/Support/JsonDeclarations.hpp"

namespace tavrix {

enum class ABSlot { a, b };

template <> struct json::EnumCases<ABSlot> {
    static constexpr std::array cases = {std::pair{ABSlot::a, std::string_view("A")},
                                         std::pair{ABSlot::b, std::string_view("B")}};
};

} // namespace tavrix
