/*
 * Turns an online-library error into the text shown for it: std::visit picks the Message overload
 * for the stored case, and that overload looks up its string in the requested language. A case
 * added to the variant needs its own overload here, or the visit no longer compiles.
 */
#include "TavrixUI/Profiles/Model/OnlineAutoEQError.hpp"

#include "TavrixShared/Localization/L10n.hpp"

namespace tavrix {

namespace {

struct Message {
    AppLanguage lang;
    std::string operator()(const OnlineAutoEQError::responseTooLarge&) const {
        return L10n::tr(L10nKey::autoEQOnlineErrorTooLarge, lang);
    }
    std::string operator()(const OnlineAutoEQError::httpStatus& e) const {
        return formatLocalized(L10nKey::autoEQOnlineErrorHTTPFormat, lang, e.code);
    }
    std::string operator()(const OnlineAutoEQError::networkUnavailable&) const {
        return L10n::tr(L10nKey::autoEQOnlineErrorOffline, lang);
    }
    std::string operator()(const OnlineAutoEQError::disallowedURL&) const {
        return L10n::tr(L10nKey::autoEQOnlineErrorDisallowedURL, lang);
    }
    // An empty index and an invalid profile give the same text; code that must tell them apart has
    // to ask is().
    std::string operator()(const OnlineAutoEQError::emptyIndex&) const {
        return L10n::tr(L10nKey::autoEQOnlineErrorParse, lang);
    }
    std::string operator()(const OnlineAutoEQError::invalidProfileFormat&) const {
        return L10n::tr(L10nKey::autoEQOnlineErrorParse, lang);
    }
};

} // namespace

std::string OnlineAutoEQError::localizedMessage(AppLanguage lang) const { return std::visit(Message{lang}, value); }

} // namespace tavrix
