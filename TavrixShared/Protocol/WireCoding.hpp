#pragma once
// Field lists and one-key case coding for the records and enumerations of the core-UI channel.
//
// A record names its members once, in declaration order, and that one list both reads and
// writes it:
//   template <class Self, class F> static void fields(Self& s, F&& f) { f("gain", s.gain); … }
// A member of type std::optional<T> is optional (missing or null reads as absent, absent is not
// written); every other member is required. A case of an enumeration with payloads is such a
// record with a static `name`, the case key; an unlabelled payload is the member "_0".

#include "TavrixShared/Protocol/WireCases.hpp"
#include "TavrixShared/Support/Json.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

namespace tavrix::wire {

template <class T> inline constexpr bool isOptional = false;
template <class T> inline constexpr bool isOptional<std::optional<T>> = true;

template <class S> void readFields(const json::ObjectReader& r, S& s) {
    S::fields(s, [&r](std::string_view key, auto& member) {
        using M = std::remove_cvref_t<decltype(member)>;
        if constexpr (isOptional<M>)
            member = r.optional<typename M::value_type>(key);
        else
            member = r.required<M>(key);
    });
}

template <class S> void writeFields(json::ObjectWriter& w, const S& s) {
    S::fields(s, [&w](std::string_view key, const auto& member) { w.set(key, member); });
}

template <class S> S decodeRecord(const json::Value& v, const json::Path& p) {
    const json::ObjectReader r(v, p);
    S s{};
    readFields(r, s);
    return s;
}

template <class S> json::Value encodeRecord(const S& s, const json::Path& p) {
    json::ObjectWriter w(p);
    writeFields(w, s);
    return w.take();
}

/// Reads and writes a variant of case records in the one-key form. Exactly one key of the
/// object must name a case (other keys are ignored), and its value must be an object.
// Every case is built in place by its index: the variant's converting constructor resolves
// overloads across all alternatives, which for a hundred cases costs the compiler minutes.
template <class Variant> struct CaseCoding;
template <class... Cs> struct CaseCoding<std::variant<Cs...>> {
    using V = std::variant<Cs...>;
    static constexpr const auto& names = CaseNames<V>::value;

    static V decode(const json::Value& v, const json::Path& p) {
        const json::CaseEntry e = json::readCase(v, p, names);
        const auto index = static_cast<size_t>(std::find(names.begin(), names.end(), e.name) - names.begin());
        return decoders(std::index_sequence_for<Cs...>{})[index](*e.payload, e.path);
    }

    static json::Value encode(const V& v, const json::Path& p) {
        return std::visit(
            [&p](const auto& c) {
                using C = std::decay_t<decltype(c)>;
                json::ObjectWriter w(p);
                w.setEncoded(C::name, [&c](const json::Path& casePath) { return encodeRecord(c, casePath); });
                return w.take();
            },
            v);
    }

private:
    using Decoder = V (*)(const json::Value&, const json::Path&);
    template <size_t I> static V decodeCase(const json::Value& v, const json::Path& p) {
        return V(std::in_place_index<I>, decodeRecord<std::variant_alternative_t<I, V>>(v, p));
    }
    template <size_t... Is> static constexpr std::array<Decoder, sizeof...(Is)> decoders(std::index_sequence<Is...>) {
        return {&decodeCase<Is>...};
    }
};

} // namespace tavrix::wire
