/*
 * Defines the out-of-line members of the UI's message type and its codec, which passes the variant
 * to wire::CaseCoding. A command message is coded in two layers: the outer case here, then its
 * `command` field by UICommand's own codec.
 */
#include "TavrixShared/Protocol/UIToCoreMessage.hpp"

#include "TavrixShared/Protocol/WireCoding.hpp"

namespace tavrix {

UIToCoreMessage::UIToCoreMessage(Case c) : value(std::move(c)) {}
UIToCoreMessage::UIToCoreMessage(const UIToCoreMessage&) = default;
UIToCoreMessage::UIToCoreMessage(UIToCoreMessage&&) noexcept = default;
UIToCoreMessage& UIToCoreMessage::operator=(const UIToCoreMessage&) = default;
UIToCoreMessage& UIToCoreMessage::operator=(UIToCoreMessage&&) noexcept = default;
UIToCoreMessage::~UIToCoreMessage() = default;
bool UIToCoreMessage::operator==(const UIToCoreMessage&) const = default;
std::string_view UIToCoreMessage::caseName() const { return wire::caseName(value); }

// The explicit constructor takes the decoded variant by value and moves it in, so a large payload
// such as a backup bundle is not copied here.
UIToCoreMessage json::Codec<UIToCoreMessage>::decode(const Value& v, const Path& p) {
    return UIToCoreMessage(wire::CaseCoding<UIToCoreMessage::Case>::decode(v, p));
}

// Its only floating-point numbers are inside the command, whose codec writes them.
json::Value json::Codec<UIToCoreMessage>::encode(const UIToCoreMessage& m, const Path& p) {
    return wire::CaseCoding<UIToCoreMessage::Case>::encode(m.value, p);
}

} // namespace tavrix
