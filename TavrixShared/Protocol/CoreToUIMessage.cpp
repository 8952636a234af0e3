/*
 * Implements the special members, the naming and the JSON codec of the core's messages; the codec
 * hands the bare variant to `wire::CaseCoding` and passes the path on unchanged, since the wrapper
 * adds no JSON level of its own.
 */
#include "TavrixShared/Protocol/CoreToUIMessage.hpp"

#include "TavrixShared/Protocol/WireCoding.hpp"

namespace tavrix {

CoreToUIMessage::CoreToUIMessage(Case c) : value(std::move(c)) {}
CoreToUIMessage::CoreToUIMessage(const CoreToUIMessage&) = default;
CoreToUIMessage::CoreToUIMessage(CoreToUIMessage&&) noexcept = default;
CoreToUIMessage& CoreToUIMessage::operator=(const CoreToUIMessage&) = default;
CoreToUIMessage& CoreToUIMessage::operator=(CoreToUIMessage&&) noexcept = default;
CoreToUIMessage::~CoreToUIMessage() = default;
bool CoreToUIMessage::operator==(const CoreToUIMessage&) const = default;
std::string_view CoreToUIMessage::caseName() const { return wire::caseName(value); }

// The key is the case name, so a snapshot can replace a waiting snapshot but not waiting route
// peaks.
std::optional<std::string_view> CoreToUIMessage::coalesceKey() const {
    if (is<Snapshot>() || is<RoutePeaks>()) return caseName();
    return std::nullopt;
}

CoreToUIMessage json::Codec<CoreToUIMessage>::decode(const Value& v, const Path& p) {
    return CoreToUIMessage(wire::CaseCoding<CoreToUIMessage::Case>::decode(v, p));
}

json::Value json::Codec<CoreToUIMessage>::encode(const CoreToUIMessage& m, const Path& p) {
    return wire::CaseCoding<CoreToUIMessage::Case>::encode(m.value, p);
}

} // namespace tavrix
