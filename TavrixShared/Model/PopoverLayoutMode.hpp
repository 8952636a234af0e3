/*
 * Defines the two popover layouts and the table that pairs each with the text by which the shared
 * JSON code names it.
 */
#pragma once
// Layout of the mixer popover.

#include "TavrixShared/Support/JsonDeclarations.hpp"

namespace tavrix {

enum class PopoverLayoutMode { compact, expanded };

template <> struct json::EnumCases<PopoverLayoutMode> {
    static constexpr std::array cases = {std::pair{PopoverLayoutMode::compact, std::string_view("compact")},
                                         std::pair{PopoverLayoutMode::expanded, std::string_view("expanded")}};
};

} // namespace tavrix
