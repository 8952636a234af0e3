#pragma once
// The case records of the core-UI channel's enumerations with payloads. A case is a record with
// a static `name`, its key; an unlabelled payload is the member "_0". How a record is read and
// written is WireCoding.hpp's, which only the files that code messages include.

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>
#include <type_traits>
#include <variant>

namespace tavrix::wire {

/// A case key as a template argument.
template <size_t N> struct CaseName {
    char text[N]{};
    constexpr CaseName(const char (&s)[N]) { std::copy_n(s, N, text); }
    constexpr std::string_view view() const { return {text, N - 1}; }
};

/// A case without payload: written {"name":{}}; whatever its object holds is ignored.
template <CaseName Name> struct NoPayload {
    static constexpr std::string_view name = Name.view();
    template <class Self, class F> static void fields(Self&, F&&) {}
    bool operator==(const NoPayload&) const = default;
};

/// A case with one unlabelled value: {"name":{"_0":value}}.
template <CaseName Name, class T> struct Unlabelled {
    static constexpr std::string_view name = Name.view();
    T value{};
    template <class Self, class F> static void fields(Self& s, F&& f) { f("_0", s.value); }
    bool operator==(const Unlabelled&) const = default;
};

/// The case names of a variant of case records, in declaration order.
template <class Variant> struct CaseNames;
template <class... Cs> struct CaseNames<std::variant<Cs...>> {
    static constexpr std::array<std::string_view, sizeof...(Cs)> value{Cs::name...};
};

/// Whether C is one of the cases of a variant.
template <class C, class Variant> inline constexpr bool isCaseOf = false;
template <class C, class... Cs> inline constexpr bool isCaseOf<C, std::variant<Cs...>> = (std::is_same_v<C, Cs> || ...);

/// The case key of a value.
template <class... Cs> std::string_view caseName(const std::variant<Cs...>& v) {
    return CaseNames<std::variant<Cs...>>::value[v.index()];
}

} // namespace tavrix::wire
