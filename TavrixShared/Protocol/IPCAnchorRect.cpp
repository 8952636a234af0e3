/*
 * Converts the anchor rectangle to and from JSON through the generic record functions, which work
 * from its `fields` list.
 */
#include "TavrixShared/Protocol/IPCAnchorRect.hpp"

#include "TavrixShared/Protocol/WireCoding.hpp"

namespace tavrix {

IPCAnchorRect json::Codec<IPCAnchorRect>::decode(const Value& v, const Path& p) {
    return wire::decodeRecord<IPCAnchorRect>(v, p);
}
json::Value json::Codec<IPCAnchorRect>::encode(const IPCAnchorRect& r, const Path& p) {
    return wire::encodeRecord(r, p);
}

} // namespace tavrix
