#pragma once
// Who signed the running program, and whether its entitlements allow keychain access groups.
// The signature is read once per process and kept; a later change on disk is not seen.
// The cached operations may be called from any thread: the first call initialises the cache
// exactly once, later reads take no lock.

#include <filesystem>
#include <optional>
#include <string>

namespace tavrix::CodeSigningInspector {

struct SigningIdentity {
    /// Trimmed; absent when unsigned, signed ad hoc, blank, or the signature cannot be read.
    std::optional<std::string> teamIdentifier;
    /// A team identifier and at least one keychain access group or a non-empty application identifier.
    bool hasDataProtectionKeychainEntitlement = false;

    bool operator==(const SigningIdentity&) const = default;
};

/// Reads the running program's signature anew; never fails and does not touch the cache.
SigningIdentity inspectCurrentProcessUncached();
/// The same reading for a program on disk.
SigningIdentity inspectExecutableUncached(const std::filesystem::path& executable);

const SigningIdentity& currentSigningIdentity();
const std::optional<std::string>& currentTeamIdentifier();
bool hasStableDeveloperTeamID();
bool hasDataProtectionKeychainEntitlement();

} // namespace tavrix::CodeSigningInspector
