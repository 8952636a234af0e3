#include "TavrixShared/Protocol/UICommand.hpp"

namespace tavrix {

static_assert(std::variant_size_v<UICommand::Case> == 97);

UICommand json::Codec<UICommand>::decode(const Value& v, const Path& p) {
    return UICommand(wire::CaseCoding<UICommand::Case>::decode(v, p));
}

json::Value json::Codec<UICommand>::encode(const UICommand& c, const Path& p) {
    return wire::CaseCoding<UICommand::Case>::encode(c.value, p);
}

} // namespace tavrix
