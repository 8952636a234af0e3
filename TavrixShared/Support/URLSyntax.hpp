#pragma once
// The syntax check of a URL as a strict parser reads it: a scheme of letters, digits, "+", "-"
// and "." starting with a letter, then only characters a URL may hold, with every "%" starting
// a two-digit hex escape. Pure; any thread.

#include <cstddef>
#include <optional>
#include <string_view>

namespace tavrix {

/// The position of the colon that ends the scheme, when the text is a well-formed URL.
std::optional<size_t> wellFormedURLSchemeEnd(std::string_view text);

} // namespace tavrix
