/*
 * Represents one refusal as a variant of small structs, each carrying just the numbers its message
 * needs. Code that refuses an input builds the value through the static functions; code that
 * receives it compares it, inspects the variant or asks for a text. There is no state for "no
 * error", so success has to be expressed outside this type.
 */
#pragma once
// Why a file or text from outside was refused by a bounded reader or an importer.

#include "TavrixShared/Localization/AppLanguage.hpp"

#include <cstdint>
#include <string>
#include <variant>

namespace tavrix {

struct InputValidationError {
    // Both numbers are bytes; the localized text converts them to MiB, while the case text prints
    // them as they are.
    struct InputTooLarge {
        int64_t actualBytes;
        int64_t maxBytes;
        // The variant can only be compared when each alternative can, so every case needs its own
        // comparison, even the empty ones.
        bool operator==(const InputTooLarge&) const = default;
    };
    struct LineLimitExceeded {
        int64_t maxLines;
        bool operator==(const LineLimitExceeded&) const = default;
    };
    // Carries the limit alone, so no text made from it can state how long the line was.
    struct LineTooLong {
        int64_t maxChars;
        bool operator==(const LineTooLong&) const = default;
    };
    struct TooManyBands {
        int64_t count;
        int64_t maxBands;
        bool operator==(const TooManyBands&) const = default;
    };
    // Without payload the type itself is the whole information, and two values of it are always
    // equal.
    struct EmptyInput {
        bool operator==(const EmptyInput&) const = default;
    };
    struct NonFiniteValue {
        bool operator==(const NonFiniteValue&) const = default;
    };
    struct InvalidRegularFile {
        bool operator==(const InvalidRegularFile&) const = default;
    };
    struct MalformedJSON {
        bool operator==(const MalformedJSON&) const = default;
    };
    struct UnreadableFile {
        bool operator==(const UnreadableFile&) const = default;
    };
    using Case = std::variant<InputTooLarge, LineLimitExceeded, LineTooLong, TooManyBands, EmptyInput, NonFiniteValue,
                              InvalidRegularFile, MalformedJSON, UnreadableFile>;

    // A value-initialized error holds the first alternative, InputTooLarge with two zeros, so
    // reordering the list changes what that yields.
    Case value;

    // Both arguments have the same type, so swapping them compiles silently; the actual size goes
    // first.
    static InputValidationError inputTooLarge(int64_t actualBytes, int64_t maxBytes) {
        return {InputTooLarge{actualBytes, maxBytes}};
    }
    static InputValidationError lineLimitExceeded(int64_t maxLines) { return {LineLimitExceeded{maxLines}}; }
    static InputValidationError lineTooLong(int64_t maxChars) { return {LineTooLong{maxChars}}; }
    static InputValidationError tooManyBands(int64_t count, int64_t maxBands) { return {TooManyBands{count, maxBands}}; }
    static InputValidationError emptyInput() { return {EmptyInput{}}; }
    static InputValidationError nonFiniteValue() { return {NonFiniteValue{}}; }
    static InputValidationError invalidRegularFile() { return {InvalidRegularFile{}}; }
    static InputValidationError malformedJSON() { return {MalformedJSON{}}; }
    static InputValidationError unreadableFile() { return {UnreadableFile{}}; }

    /// The text shown to the user in a language.
    std::string localizedDescription(AppLanguage lang) const;
    /// `localizedDescription` in the system language.
    std::string errorDescription() const { return localizedDescription(AppLanguage::system); }
    /// The case and its payloads as code would write them ("inputTooLarge(3, 2)"), for logs and tests.
    std::string caseText() const;

    // Compares the case and then its payload: tooManyBands(40, 32) differs from tooManyBands(41,
    // 32).
    bool operator==(const InputValidationError&) const = default;
};

} // namespace tavrix
