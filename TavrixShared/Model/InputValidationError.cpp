/*
 * Turns a stored refusal into text by visiting its variant with one lambda per case. One visit
 * builds the sentence for the user in a chosen language, the other a fixed, language-independent
 * form. Neither visit has a catch-all, so a case added to the variant does not compile until both
 * handle it.
 */
#include "TavrixShared/Model/InputValidationError.hpp"

#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixShared/Support/NumberText.hpp"

namespace tavrix {

namespace {
// Inherits the call operators of all the lambdas it is built from, so overload resolution picks
// the one whose parameter is the alternative held.
template <class... F> struct Overloaded : F... {
    using F::operator()...;
};
// Deduces the lambda types from the braces, since closure types have no name to write out.
template <class... F> Overloaded(F...) -> Overloaded<F...>;

// A double, so that the division keeps the fraction of a MiB.
constexpr double bytesPerMiB = 1048576.0;
} // namespace

std::string InputValidationError::localizedDescription(AppLanguage lang) const {
    using E = InputValidationError;
    // Every lambda must return the same type, because std::visit has a single result type.
    return std::visit(
        Overloaded{
            // The sizes are texts made here, so a locale never turns 3.0 into "3,0".
            [&](const E::InputTooLarge& e) {
                // Limit first, actual size second, the reverse of the member order. A limit of
                // 2097152 bytes gives "2" and an actual 3145728 bytes gives "3.0".
                return formatLocalized(L10nKey::validationInputTooLargeFormat, lang,
                                       fixedText(static_cast<double>(e.maxBytes) / bytesPerMiB, 0),
                                       fixedText(static_cast<double>(e.actualBytes) / bytesPerMiB, 1));
            },
            [&](const E::LineLimitExceeded& e) {
                return formatLocalized(L10nKey::validationLineLimitExceeded, lang, e.maxLines);
            },
            [&](const E::LineTooLong& e) { return formatLocalized(L10nKey::validationLineTooLong, lang, e.maxChars); },
            [&](const E::TooManyBands& e) {
                // Here the actual count comes before the limit, unlike the size message above, so
                // the arguments must match each format's own order.
                return formatLocalized(L10nKey::validationTooManyBands, lang, e.count, e.maxBands);
            },
            [&](const E::EmptyInput&) { return L10n::tr(L10nKey::importErrorEmpty, lang); },
            [&](const E::NonFiniteValue&) { return L10n::tr(L10nKey::validationNonFiniteValue, lang); },
            [&](const E::InvalidRegularFile&) { return L10n::tr(L10nKey::validationInvalidRegularFile, lang); },
            [&](const E::MalformedJSON&) { return L10n::tr(L10nKey::importErrorMalformedJSON, lang); },
            [&](const E::UnreadableFile&) { return L10n::tr(L10nKey::validationUnreadableFile, lang); },
        },
        value);
}

std::string InputValidationError::caseText() const {
    using E = InputValidationError;
    auto n = [](int64_t v) { return integerText(v); };
    // The cases without payload wrap their literal in std::string, as a bare literal would give
    // those lambdas another return type than the concatenating ones.
    return std::visit(Overloaded{
                          [&](const E::InputTooLarge& e) {
                              return "inputTooLarge(" + n(e.actualBytes) + ", " + n(e.maxBytes) + ")";
                          },
                          [&](const E::LineLimitExceeded& e) { return "lineLimitExceeded(" + n(e.maxLines) + ")"; },
                          [&](const E::LineTooLong& e) { return "lineTooLong(" + n(e.maxChars) + ")"; },
                          [&](const E::TooManyBands& e) {
                              // For 40 bands against a limit of 32 this reads "tooManyBands(40,
                              // 32)".
                              return "tooManyBands(" + n(e.count) + ", " + n(e.maxBands) + ")";
                          },
                          [](const E::EmptyInput&) { return std::string("emptyInput"); },
                          [](const E::NonFiniteValue&) { return std::string("nonFiniteValue"); },
                          [](const E::InvalidRegularFile&) { return std::string("invalidRegularFile"); },
                          [](const E::MalformedJSON&) { return std::string("malformedJSON"); },
                          [](const E::UnreadableFile&) { return std::string("unreadableFile"); },
                      },
                      value);
}

} // namespace tavrix
