#pragma once
// Code signatures on this platform. A bundle's executable sits at <bundle>/Contents/MacOS/<name>;
// its signature is a manifest beside it, Contents/_CodeSignature/manifest.json, written by the
// build:
//   {"format":1, "identifier":"com.tavrix.app", "teamIdentifier":"ABCDE12345",
//    "executable":"MacOS/Tavrix", "executableSHA256":"<64 lower-case hex digits>",
//    "entitlements":{...}}
// "teamIdentifier" is left out for an ad hoc signature and "entitlements" when there are none.
// Checking a signature re-hashes the executable, so an unsigned, altered or replaced file fails
// the way an unsigned program would. The manifest proves integrity, not who wrote it.
// Any thread; no state.

#include "Platform/Result.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace tavrix::security {

inline constexpr std::string_view manifestPathInBundle = "Contents/_CodeSignature/manifest.json";

/// What a valid signature says about the code.
struct SigningInformation {
    std::string identifier;
    std::optional<std::string> teamIdentifier; ///< as written; absent when signed ad hoc
    std::string unique;                        ///< the executable's SHA-256, lower-case hex
    std::optional<nlohmann::ordered_json> entitlements; ///< an object when present

    bool operator==(const SigningInformation&) const = default;
};

/// Why code has no valid signature. The values are this layer's own status codes for logs.
enum class CodeSignatureError : int32_t {
    codeNotFound = 1,       ///< no readable regular file, or no such process
    notInBundle = 2,        ///< not at Contents/MacOS/<name> of a bundle
    notSigned = 3,          ///< no manifest, or one for another executable
    malformedSignature = 4, ///< the manifest cannot be read as one
    executableAltered = 5,  ///< the executable's bytes differ from the signed ones
};

std::string_view description(CodeSignatureError error);

/// The signature of an executable on disk.
Result<SigningInformation, CodeSignatureError> checkStaticCode(const std::filesystem::path& executable);
/// The signature of a running process, checked against the very file it runs (even when its
/// path has been replaced since it started, which then fails).
Result<SigningInformation, CodeSignatureError> checkGuest(pid_t pid);
/// The signature of this process.
Result<SigningInformation, CodeSignatureError> checkSelf();

struct SigningRequest {
    std::string identifier;
    std::optional<std::string> teamIdentifier;
    std::optional<nlohmann::ordered_json> entitlements; ///< must be an object when present
};

/// Writes the manifest for the executable of a bundle (the build's and the tests' signer).
Result<SigningInformation, CodeSignatureError> signBundleExecutable(const std::filesystem::path& executable,
                                                                    const SigningRequest& request);

} // namespace tavrix::security
