/*
 * Keeps the special members, comparison and JSON codec of UICommand in one translation unit, so
 * includers of its header never instantiate the coding templates for its variant.
 */
#include "TavrixShared/Protocol/UICommand.hpp"

#include "TavrixShared/Protocol/WireCoding.hpp"

namespace tavrix {

UICommand::UICommand(Case c) : value(std::move(c)) {}
UICommand::UICommand(const UICommand&) = default;
UICommand::UICommand(UICommand&&) noexcept = default;
UICommand& UICommand::operator=(const UICommand&) = default;
UICommand& UICommand::operator=(UICommand&&) noexcept = default;
UICommand::~UICommand() = default;
bool UICommand::operator==(const UICommand&) const = default;
// Looks the key up by the variant's index in a table built from the same alternative list, so the
// two cannot drift apart.
std::string_view UICommand::caseName() const { return wire::caseName(value); }

UICommand json::Codec<UICommand>::decode(const Value& v, const Path& p) {
    return UICommand(wire::CaseCoding<UICommand::Case>::decode(v, p));
}

json::Value json::Codec<UICommand>::encode(const UICommand& c, const Path& p) {
    return wire::CaseCoding<UICommand::Case>::encode(c.value, p);
}

} // namespace tavrix
