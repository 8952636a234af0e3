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
//
// An enumeration with payloads, a std::variant of case records, is read and written in the
// one-key form {"case":{…}} by `Cases`: each case's key and field list, in the variant's order.

#include "TavrixShared/Support/Json.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>
#include <tuple>
#include <utility>
#include <variant>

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

/// The field list of a case without payload.
inline constexpr auto noFields = [](auto&, auto&&) {};

template <size_t N, class... Lists> struct Cases {
    std::array<std::string_view, N> names;
    std::tuple<Lists...> lists;
    /// The object may hold no key besides the case key.
    bool onlyKey = false;
};

namespace fields {
template <class V, class C, size_t I> V decodeCase(const Value& v, const Path& p, const C& cases) {
    using Case = std::variant_alternative_t<I, V>;
    return V(std::in_place_index<I>, decodeFields<Case>(v, p, std::get<I>(cases.lists)));
}
template <class V, class C, size_t I> Value encodeCase(const V& value, const Path& p, const C& cases) {
    return encodeFields(std::get<I>(value), p, std::get<I>(cases.lists));
}
} // namespace fields

template <class V, size_t N, class... Lists>
V decodeCases(const Value& v, const Path& p, const Cases<N, Lists...>& cases) {
    static_assert(std::variant_size_v<V> == N && sizeof...(Lists) == N, "one key and one list per case");
    using C = Cases<N, Lists...>;
    static constexpr auto readers = []<size_t... I>(std::index_sequence<I...>) {
        return std::array{&fields::decodeCase<V, C, I>...};
    }(std::make_index_sequence<N>{});
    const CaseEntry e = readCase(v, p, cases.names, cases.onlyKey);
    const auto index = std::find(cases.names.begin(), cases.names.end(), e.name) - cases.names.begin();
    return readers[static_cast<size_t>(index)](*e.payload, e.path, cases);
}

template <class V, size_t N, class... Lists>
Value encodeCases(const V& value, const Path& p, const Cases<N, Lists...>& cases) {
    using C = Cases<N, Lists...>;
    static constexpr auto writers = []<size_t... I>(std::index_sequence<I...>) {
        return std::array{&fields::encodeCase<V, C, I>...};
    }(std::make_index_sequence<N>{});
    const std::string_view name = cases.names[value.index()];
    return writeCase(name, writers[value.index()](value, p.key(name), cases));
}

} // namespace tavrix::json
