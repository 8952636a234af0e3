#include "TavrixShared/Protocol/CoreToUIMessage.hpp"

namespace tavrix {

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
