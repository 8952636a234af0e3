#pragma once
// Field lists and one-key case coding for the records and enumerations of the core-UI channel.
//
// A record names its members once, in declaration order, and that one list both reads and
// writes it:
//   template <class Self, class F> static void fields(Self& s, F&& f) { f("gain", s.gain); … }
// Its members are coded as Support/JsonFields.hpp says. A case of an enumeration with payloads is
// such a record with a static `name`, the case key; an unlabelled payload is the member "_0".

#include "TavrixShared/Protocol/WireCases.hpp"
#include "TavrixShared/Support/Json.hpp"
#include "TavrixShared/Support/JsonFields.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

namespace tavrix::wire {

/// A record's own field list, as the shared field coding takes it.
template <class S> inline constexpr auto memberFields = [](auto& s, auto&& f) { S::fields(s, f); };

template <class S> S decodeRecord(const json::Value& v, const json::Path& p) {
    return json::decodeFields<S>(v, p, memberFields<S>);
}

template <class S> json::Value encodeRecord(const S& s, const json::Path& p) {
    return json::encodeFields(s, p, memberFields<S>);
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
