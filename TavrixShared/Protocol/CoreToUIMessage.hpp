/*
 * Defines one struct or alias per message and gathers them in the variant `Case`, which
 * `CoreToUIMessage` wraps. Each case has a wire name, and the structs with fields list them once
 * in `fields`, which is the common description for reading and writing. A sender builds a message
 * straight from a case, and the codec at the end turns the variant into JSON and back. The
 * sender's queue can ask `coalesceKey` whether a newer message may take the place of an older one.
 */
#pragma once
// Everything the core says to the UI program, one frame each, in the one-key form:
// {"snapshot":{"_0":{…}}}, {"showSettings":{"tab":"audio"}}, {"shutdown":{}}. Snapshots and
// route peaks carry a coalescing key: a newer one replaces a frame of the same key still
// waiting to be written.

#include "TavrixShared/Policies/DiagnosticsReport.hpp"
#include "TavrixShared/Protocol/BinaryData.hpp"
#include "TavrixShared/Protocol/CoreStateSnapshot.hpp"
#include "TavrixShared/Protocol/HUDTintName.hpp"
#include "TavrixShared/Protocol/IPCAnchorRect.hpp"
#include "TavrixShared/Protocol/SettingsTab.hpp"
#include "TavrixShared/Protocol/WireCases.hpp"
#include "TavrixShared/Support/JsonDeclarations.hpp"
#include "TavrixShared/Services/UpdateCheckOutcome.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tavrix {

struct CoreToUIMessage {
    /// The type's name in the sender's diagnostic line.
    static constexpr std::string_view typeName = "CoreToUIMessage";

    using Snapshot = wire::Unlabelled<"snapshot", CoreStateSnapshot>;
    // The rectangle travels with the request because the status item belongs to the core, while
    // the popover is shown by the UI program.
    struct ShowMixer {
        static constexpr std::string_view name = "showMixer";
        /// The screen rectangle of the core's mixer status item.
        IPCAnchorRect anchor;
        /// A visible popover is closed instead.
        bool toggleIfVisible = false;
        // `Self` is deduced, so this one list works on a const message being written and on a
        // mutable one being filled. The strings are the wire keys: renaming a C++ member alone
        // leaves the format as it is, while changing a string breaks the other program.
        template <class Self, class F> static void fields(Self& s, F&& f) {
            f("anchor", s.anchor);
            f("toggleIfVisible", s.toggleIfVisible);
        }
        bool operator==(const ShowMixer&) const = default;
    };
    // The defaults of this and the other structs are the values a default-constructed case holds
    // before a decoder or a sender sets its fields.
    struct CloseMixer {
        static constexpr std::string_view name = "closeMixer";
        bool animated = false;
        template <class Self, class F> static void fields(Self& s, F&& f) { f("animated", s.animated); }
        bool operator==(const CloseMixer&) const = default;
    };
    // Carries no rectangle, unlike `ShowMixer`; the toggle flag has the same wire key in both, and
    // the case name tells them apart.
    struct ShowEQ {
        static constexpr std::string_view name = "showEQ";
        bool toggleIfVisible = false;
        template <class Self, class F> static void fields(Self& s, F&& f) { f("toggleIfVisible", s.toggleIfVisible); }
        bool operator==(const ShowEQ&) const = default;
    };
    struct ShowSettings {
        static constexpr std::string_view name = "showSettings";
        // A tab travels as its text from `json::EnumCases<SettingsTab>`, so reordering the
        // enumerators does not change the wire format.
        SettingsTab tab = SettingsTab::general;
        template <class Self, class F> static void fields(Self& s, F&& f) { f("tab", s.tab); }
        bool operator==(const ShowSettings&) const = default;
    };
    using ShowDiagnostics = wire::NoPayload<"showDiagnostics">;
    using ShowHotKeys = wire::NoPayload<"showHotKeys">;
    struct ShowOnboarding {
        static constexpr std::string_view name = "showOnboarding";
        /// 0 opens the first page, above 0 the permission step.
        int64_t initialStep = 0;
        /// Reopened because the capture permission was lost.
        bool isRecovery = false;
        template <class Self, class F> static void fields(Self& s, F&& f) {
            f("initialStep", s.initialStep);
            f("isRecovery", s.isRecovery);
        }
        bool operator==(const ShowOnboarding&) const = default;
    };
    // The probe's number goes along with the request, so that one chime can be told from another.
    struct PlayVerificationChime {
        static constexpr std::string_view name = "playVerificationChime";
        uint64_t probeID = 0;
        template <class Self, class F> static void fields(Self& s, F&& f) { f("probeID", s.probeID); }
        bool operator==(const PlayVerificationChime&) const = default;
    };
    using ShowAbout = wire::NoPayload<"showAbout">;
    using CloseAllWindows = wire::NoPayload<"closeAllWindows">;
    // The exported bytes travel inside the frame, with a suggested name and no path.
    struct BackupExportPayload {
        static constexpr std::string_view name = "backupExportPayload";
        BinaryData data;
        std::string suggestedFileName;
        template <class Self, class F> static void fields(Self& s, F&& f) {
            f("data", s.data);
            f("suggestedFileName", s.suggestedFileName);
        }
        bool operator==(const BackupExportPayload&) const = default;
    };
    // `success` alone tells the outcome; `message` is a separate field in both cases, so its being
    // empty or not decides nothing.
    struct BackupImportResult {
        static constexpr std::string_view name = "backupImportResult";
        bool success = false;
        std::string message;
        template <class Self, class F> static void fields(Self& s, F&& f) {
            f("success", s.success);
            f("message", s.message);
        }
        bool operator==(const BackupImportResult&) const = default;
    };
    using UpdateCheckResult = wire::Unlabelled<"updateCheckResult", UpdateCheckOutcome>;
    struct ShowHUDMessage {
        static constexpr std::string_view name = "showHUDMessage";
        /// A system symbol name, e.g. "mic.fill".
        std::string icon;
        /// Already in the user's language.
        std::string message;
        // Sent by name and not by colour value, which leaves the actual shade to the UI's theme.
        HUDTintName tint = HUDTintName::cyan;
        template <class Self, class F> static void fields(Self& s, F&& f) {
            f("icon", s.icon);
            f("message", s.message);
            f("tint", s.tint);
        }
        bool operator==(const ShowHUDMessage&) const = default;
    };
    // Everything the volume display needs comes in this one message, labels included, so the UI
    // does not have to combine it with an earlier snapshot.
    struct ShowHUDVolume {
        static constexpr std::string_view name = "showHUDVolume";
        /// 0…1, also while muted.
        float level = 0;
        // Kept apart from `level`, which holds its value during a mute: level 0.4 with `muted` set
        // is a different state from level 0.
        bool muted = false;
        bool isSoftware = false;
        std::string deviceName;
        std::string deviceSymbol;
        bool eqActive = false;
        std::string swMasterLabel;
        std::string activeEQLabel;
        template <class Self, class F> static void fields(Self& s, F&& f) {
            f("level", s.level);
            f("muted", s.muted);
            f("isSoftware", s.isSoftware);
            f("deviceName", s.deviceName);
            f("deviceSymbol", s.deviceSymbol);
            f("eqActive", s.eqActive);
            f("swMasterLabel", s.swMasterLabel);
            f("activeEQLabel", s.activeEQLabel);
        }
        // Compares `level` as a float, so a message whose level is NaN is not equal even to
        // itself.
        bool operator==(const ShowHUDVolume&) const = default;
    };
    // Inside `CoreToUIMessage` this name hides the report type of the enclosing namespace; the
    // case wraps that report together with the material shown around it.
    struct DiagnosticsReport {
        static constexpr std::string_view name = "diagnosticsReport";
        // The qualification is needed: the bare name would mean the struct being defined, which
        // cannot contain itself.
        tavrix::DiagnosticsReport report;
        std::vector<std::string> recentLogLines;
        std::vector<std::string> knownDeviceNames;
        std::vector<std::string> knownAppNames;
        // Travels beside the name lists and removes nothing from them: `fields` visits both lists
        // whatever this flag says.
        bool includeNames = false;
        bool copyToClipboard = false;
        template <class Self, class F> static void fields(Self& s, F&& f) {
            f("report", s.report);
            f("recentLogLines", s.recentLogLines);
            f("knownDeviceNames", s.knownDeviceNames);
            f("knownAppNames", s.knownAppNames);
            f("includeNames", s.includeNames);
            f("copyToClipboard", s.copyToClipboard);
        }
        bool operator==(const DiagnosticsReport&) const = default;
    };
    /// Application key to the current peak of its routed output.
    using RoutePeaks = wire::Unlabelled<"routePeaks", std::map<std::string, float>>;
    // Has the same single field as `DenyShutdown`, but must stay a type of its own, because the
    // variant and the wire tell the two answers apart by type and name.
    struct ApproveShutdown {
        static constexpr std::string_view name = "approveShutdown";
        // The number is part of equality, so two approvals with different generations are
        // different messages.
        uint64_t generation = 0;
        template <class Self, class F> static void fields(Self& s, F&& f) { f("generation", s.generation); }
        bool operator==(const ApproveShutdown&) const = default;
    };
    struct DenyShutdown {
        static constexpr std::string_view name = "denyShutdown";
        uint64_t generation = 0;
        template <class Self, class F> static void fields(Self& s, F&& f) { f("generation", s.generation); }
        bool operator==(const DenyShutdown&) const = default;
    };
    using Shutdown = wire::NoPayload<"shutdown">;

    using Case = std::variant<Snapshot, ShowMixer, CloseMixer, ShowEQ, ShowSettings, ShowDiagnostics, ShowHotKeys,
                              ShowOnboarding, PlayVerificationChime, ShowAbout, CloseAllWindows, BackupExportPayload,
                              BackupImportResult, UpdateCheckResult, ShowHUDMessage, ShowHUDVolume, DiagnosticsReport,
                              RoutePeaks, ApproveShutdown, DenyShutdown, Shutdown>;
    // Holds exactly one case. The types in `Case` must all differ, since `is` and the in-place
    // constructor select by type and do not compile for a type listed twice.
    Case value;

    // A default message holds the first alternative of `Case`, an empty `Snapshot`, and so has a
    // coalescing key. Putting another type first would change what a default message means.
    CoreToUIMessage() = default;
    /// From one of the cases, built in place (see `wire::CaseCoding`).
    template <class C, class = std::enable_if_t<wire::isCaseOf<std::decay_t<C>, Case>>>
    CoreToUIMessage(C&& c) : value(std::in_place_type<std::decay_t<C>>, std::forward<C>(c)) {}
    // Takes a complete variant, as the decoder produces it; explicit, so that a variant does not
    // turn into a message unnoticed.
    explicit CoreToUIMessage(Case c);

    // `C` must be one of the types in `Case`; any other type is a compile error and not a false
    // result.
    template <class C> bool is() const { return std::holds_alternative<C>(value); }
    std::string_view caseName() const;
    /// "snapshot" and "routePeaks" coalesce in the write queue; every other message is
    /// delivered once, in the order sent.
    std::optional<std::string_view> coalesceKey() const;

    // Out of line: the copies and the comparison of this many alternatives cost every includer
    // tens of seconds of compilation when inline.
    CoreToUIMessage(const CoreToUIMessage&);
    // `noexcept` lets containers such as `std::vector` move messages when they grow instead of
    // copying snapshots and log lines. A moved-from message still holds the same case, with its
    // contents moved out.
    CoreToUIMessage(CoreToUIMessage&&) noexcept;
    CoreToUIMessage& operator=(const CoreToUIMessage&);
    CoreToUIMessage& operator=(CoreToUIMessage&&) noexcept;
    ~CoreToUIMessage();
    // Equal means the same case with equal fields: `ShowMixer` and `ShowEQ` differ even when their
    // toggle flags agree.
    bool operator==(const CoreToUIMessage&) const;
};

// The JSON of a message is exactly that of its case, the one-key object, with nothing wrapped
// around it.
template <> struct json::Codec<CoreToUIMessage> {
    static CoreToUIMessage decode(const Value& v, const Path& p);
    static Value encode(const CoreToUIMessage& m, const Path& p);
};

} // namespace tavrix
