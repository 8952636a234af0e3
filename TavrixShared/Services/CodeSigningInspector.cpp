/*
 * Turns a code signature reading into a team identifier and a keychain answer. Both uncached
 * readings go through the same conversion, so they judge alike; the remaining functions draw on
 * one cached reading of the running program.
 */
#include "TavrixShared/Services/CodeSigningInspector.hpp"

#include "Platform/Security/CodeSignature.hpp"
#include "TavrixShared/Support/Json.hpp"
#include "TavrixShared/Support/Unicode.hpp"

#include <algorithm>

namespace tavrix::CodeSigningInspector {

namespace {

bool isNonBlankText(const nlohmann::ordered_json& v) {
    return v.is_string() && !trimmingWhitespaceAndNewlines(v.get_ref<const std::string&>()).empty();
}

// The groups count only as a non-empty array made up wholly of strings. Otherwise a non-blank
// application identifier can still decide.
bool namesKeychainAccess(const nlohmann::ordered_json& entitlements) {
    auto groups = entitlements.find("keychain-access-groups");
    if (groups != entitlements.end() && groups->is_array() && !groups->empty() &&
        std::all_of(groups->begin(), groups->end(), [](const auto& g) { return g.is_string(); }))
        return true;
    auto applicationID = entitlements.find("com.apple.application-identifier");
    return applicationID != entitlements.end() && isNonBlankText(*applicationID);
}

// Without a readable signature or a non-blank team the identity stays empty, whatever the
// entitlements say, so a keychain answer of true always comes with a team.
SigningIdentity identityOf(const Result<security::SigningInformation, security::CodeSignatureError>& signature) {
    if (!signature || !signature->teamIdentifier) return {};
    std::string team = trimmingWhitespaceAndNewlines(*signature->teamIdentifier);
    if (team.empty()) return {};
    const auto& entitlements = signature->entitlements;
    return {std::move(team), entitlements && entitlements->is_object() && namesKeychainAccess(*entitlements)};
}

} // namespace

SigningIdentity inspectCurrentProcessUncached() { return identityOf(security::checkSelf()); }

SigningIdentity inspectExecutableUncached(const std::filesystem::path& executable) {
    return identityOf(security::checkStaticCode(executable));
}

const SigningIdentity& currentSigningIdentity() {
    // A function-local static is initialised on the first call, and the references handed out stay
    // valid while the program runs.
    static const SigningIdentity identity = inspectCurrentProcessUncached();
    return identity;
}

const std::optional<std::string>& currentTeamIdentifier() { return currentSigningIdentity().teamIdentifier; }

bool hasStableDeveloperTeamID() {
    const auto& team = currentTeamIdentifier();
    return team && !trimmingWhitespaceAndNewlines(*team).empty();
}

bool hasDataProtectionKeychainEntitlement() { return currentSigningIdentity().hasDataProtectionKeychainEntitlement; }

} // namespace tavrix::CodeSigningInspector
