#pragma once
// A record's fields named once, in the order they are written, both read and write it:
//   constexpr auto bandFields = [](auto& b, auto&& f) { f("id", b.id); f("gain", b.gain); … };
//   … Codec<EQBand>::decode(v, p) { return decodeFields<EQBand>(v, p, bandFields); }
//   … Codec<EQBand>::encode(b, p) { return encodeFields(b, p, bandFields); }
// The list is called on a const record to write it and on a fresh one to read it; keys are read
// in list order, so a document with several faults reports the first field listed.
// A std::optional member is optional: missing or null reads as absent, absent is not written.
// A member listed with a fallback, f("isRecentlyActive", a.isRecentlyActive, false), reads as the
// fallback when missing or null and is always written. Every other member is required.

#include "TavrixShared/Support/Json.hpp"

#include <string_view>

namespace tavrix::json {

namespace fields {
struct Reader {
    const ObjectReader& r;
    template <class M> void operator()(std::string_view key, M& member) const {
        if constexpr (stream::isOptional<M>)
            member = r.optional<typename M::value_type>(key);
        else
            member = r.required<M>(key);
    }
    template <class M, class D> void operator()(std::string_view key, M& member, const D& fallback) const {
        member = r.optionalOr<M>(key, M(fallback));
    }
};
} // namespace fields

template <class S, class List> void readFields(const ObjectReader& r, S& s, const List& list) {
    list(s, fields::Reader{r});
}

template <class S, class List> void writeFields(ObjectWriter& w, const S& s, const List& list) {
    list(s, [&w](std::string_view key, const auto& member, const auto&...) { w.set(key, member); });
}

template <class S, class List> S decodeFields(const Value& v, const Path& p, const List& list) {
    const ObjectReader r(v, p);
    S s{};
    readFields(r, s, list);
    return s;
}

template <class S, class List> Value encodeFields(const S& s, const Path& p, const List& list) {
    ObjectWriter w(p);
    writeFields(w, s, list);
    return w.take();
}

} // namespace tavrix::json
