#pragma once
// How an edit sent by the UI enters the undo history: not at all, as one step of its own, or
// folded into the running step of the same key. Sent as one key, the case name:
// {"none":{}}, {"discrete":{}}, {"coalesced":{"key":…}}.

#include "TavrixShared/Support/JsonDeclarations.hpp"

#include <string>
#include <variant>

namespace tavrix {

struct UndoCommitMode {
    struct None {
        bool operator==(const None&) const = default;
    };
    struct Discrete {
        bool operator==(const Discrete&) const = default;
    };
    struct Coalesced {
        std::string key;
        bool operator==(const Coalesced&) const = default;
    };

    using Case = std::variant<None, Discrete, Coalesced>;
    Case value;

    UndoCommitMode() = default;
    template <class C, class = std::enable_if_t<std::is_constructible_v<Case, C&&>>>
    UndoCommitMode(C&& c) : value(std::forward<C>(c)) {}

    template <class C> bool is() const { return std::holds_alternative<C>(value); }

    bool operator==(const UndoCommitMode&) const = default;
};

template <> struct json::Codec<UndoCommitMode> {
    static UndoCommitMode decode(const Value& v, const Path& p);
    static Value encode(const UndoCommitMode& m, const Path& p);
};

} // namespace tavrix
