#pragma once
// Everything the UI program says to the core, one frame each, in the one-key form:
// {"ready":{}}, {"command":{"clientSeq":42,"command":{…}}}, {"requestIdleShutdown":{"generation":3}}.
// No message is merged with or replaced by a later one.

#include "TavrixShared/Protocol/UICommand.hpp"
#include "TavrixShared/Protocol/WireCases.hpp"
#include "TavrixShared/Support/JsonDeclarations.hpp"

#include <cstdint>
#include <string_view>
#include <variant>

namespace tavrix {

struct UIToCoreMessage {
    /// The type's name in the sender's diagnostic line.
    static constexpr std::string_view typeName = "UIToCoreMessage";

    /// The UI has wired its store and channel end; sent once per UI process.
    using Ready = wire::NoPayload<"ready">;
    struct VisibilityChanged {
        static constexpr std::string_view name = "visibilityChanged";
        bool popoverOpen = false;
        bool editorVisible = false;
        /// The open equalizer window is covered or hidden.
        bool editorOccluded = false;
        template <class Self, class F> static void fields(Self& s, F&& f) {
            f("popoverOpen", s.popoverOpen);
            f("editorVisible", s.editorVisible);
            f("editorOccluded", s.editorOccluded);
        }
        bool operator==(const VisibilityChanged&) const = default;
    };
    struct Command {
        static constexpr std::string_view name = "command";
        uint64_t clientSeq = 0;
        UICommand command;
        template <class Self, class F> static void fields(Self& s, F&& f) {
            f("clientSeq", s.clientSeq);
            f("command", s.command);
        }
        bool operator==(const Command&) const = default;
    };
    struct RequestDiagnostics {
        static constexpr std::string_view name = "requestDiagnostics";
        bool includeNames = false;
        bool copyToClipboard = false;
        template <class Self, class F> static void fields(Self& s, F&& f) {
            f("includeNames", s.includeNames);
            f("copyToClipboard", s.copyToClipboard);
        }
        bool operator==(const RequestDiagnostics&) const = default;
    };
    using RequestRoutePeaks = wire::NoPayload<"requestRoutePeaks">;
    using RequestShowMixer = wire::NoPayload<"requestShowMixer">;
    struct RequestIdleShutdown {
        static constexpr std::string_view name = "requestIdleShutdown";
        /// Tells a late answer to an older request apart.
        uint64_t generation = 0;
        template <class Self, class F> static void fields(Self& s, F&& f) { f("generation", s.generation); }
        bool operator==(const RequestIdleShutdown&) const = default;
    };

    using Case = std::variant<Ready, VisibilityChanged, Command, RequestDiagnostics, RequestRoutePeaks,
                              RequestShowMixer, RequestIdleShutdown>;
    Case value;

    UIToCoreMessage() = default;
    /// From one of the cases, built in place (see `wire::CaseCoding`).
    template <class C, class = std::enable_if_t<wire::isCaseOf<std::decay_t<C>, Case>>>
    UIToCoreMessage(C&& c) : value(std::in_place_type<std::decay_t<C>>, std::forward<C>(c)) {}
    explicit UIToCoreMessage(Case c);

    template <class C> bool is() const { return std::holds_alternative<C>(value); }
    std::string_view caseName() const;

    // Out of line: the copies and the comparison of this many alternatives cost every includer
    // tens of seconds of compilation when inline.
    UIToCoreMessage(const UIToCoreMessage&);
    UIToCoreMessage(UIToCoreMessage&&) noexcept;
    UIToCoreMessage& operator=(const UIToCoreMessage&);
    UIToCoreMessage& operator=(UIToCoreMessage&&) noexcept;
    ~UIToCoreMessage();
    bool operator==(const UIToCoreMessage&) const;
};

template <> struct json::Codec<UIToCoreMessage> {
    static UIToCoreMessage decode(const Value& v, const Path& p);
    static Value encode(const UIToCoreMessage& m, const Path& p);
};

} // namespace tavrix
