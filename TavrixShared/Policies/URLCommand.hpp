#pragma once
// What a tavrix:// URL asks for, or why it is refused. Values without a stored or sent form.

#include <string>
#include <string_view>
#include <variant>

namespace tavrix {

struct URLCommand {
    enum class Case {
        selectPreset,
        openMixer,
        openEQ,
        /// Engages the microphone lock; no URL ever releases it.
        micLock,
        toggleEQ,
        eqOn,
        eqOff,
        toggleLoudness,
        toggleAB,
        toggleFocus,
        toggleMixer,
        toggleEQWindow,
        openDiagnostics,
        openHotKeys,
        openSettings,
    };

    Case kind = Case::openMixer;
    /// The preset named by `selectPreset` (cleaned, possibly empty); empty for every other case.
    std::string query;

    static URLCommand selectPreset(std::string query) { return {Case::selectPreset, std::move(query)}; }
    static URLCommand of(Case c) { return {c, {}}; }

    /// Only opening the mixer or the editor is harmless enough to need no confirmation.
    bool isSafeUIOnly() const { return kind == Case::openMixer || kind == Case::openEQ; }

    bool operator==(const URLCommand&) const = default;
};

struct URLCommandRejection {
    enum class Case {
        /// Payload: the scheme, lower-cased and log-safe, at most 32 characters.
        invalidScheme,
        /// Payload: the command word.
        forbiddenMicUnlock,
        /// Payload: the command word.
        automationDisabled,
        /// Payload: the command word.
        debugOnlyCommand,
        /// Payload: the command word, log-safe, at most 64 characters.
        unknownCommand,
        /// No payload; the callers' rate limiter produces it.
        rateLimited,
    };

    Case kind = Case::unknownCommand;
    std::string payload;

    static URLCommandRejection of(Case c, std::string payload = {}) { return {c, std::move(payload)}; }

    bool operator==(const URLCommandRejection&) const = default;
};

struct URLCommandDecision {
    std::variant<URLCommand, URLCommandRejection> value;

    static URLCommandDecision allow(URLCommand c) { return {std::move(c)}; }
    static URLCommandDecision reject(URLCommandRejection r) { return {std::move(r)}; }

    bool isAllowed() const { return std::holds_alternative<URLCommand>(value); }
    const URLCommand* command() const { return std::get_if<URLCommand>(&value); }
    const URLCommandRejection* rejection() const { return std::get_if<URLCommandRejection>(&value); }

    bool operator==(const URLCommandDecision&) const = default;
};

} // namespace tavrix
