#include "TavrixShared/Protocol/UIToCoreMessage.hpp"

namespace tavrix {

UIToCoreMessage json::Codec<UIToCoreMessage>::decode(const Value& v, const Path& p) {
    return UIToCoreMessage(wire::CaseCoding<UIToCoreMessage::Case>::decode(v, p));
}

// Its only floating-point numbers are inside the command, whose codec writes them.
json::Value json::Codec<UIToCoreMessage>::encode(const UIToCoreMessage& m, const Path& p) {
    return wire::CaseCoding<UIToCoreMessage::Case>::encode(m.value, p);
}

} // namespace tavrix
