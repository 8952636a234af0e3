/*
 * Answers what the programs call themselves and where they keep their files. Bundle values come
 * from the main bundle, which is asked again on each call, and a constant steps in when the bundle
 * gives nothing usable. Paths are built from a home folder by joining names, without touching the
 * disk, so files in the support and log folders follow those folders' functions. Nothing here
 * holds mutable state and no call has to come before another.
 */
#include "TavrixShared/Services/AppIdentity.hpp"

#include "Platform/Bundle/Bundle.hpp"
#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixShared/Support/Unicode.hpp"

namespace tavrix::AppIdentity {

namespace fs = std::filesystem;

// The checksum file holds the digest first ("<64 hex>  install.sh"); only those 64 characters
// are compared, so the file cannot point the check at any other file.
const std::string_view oneLineUpdateCommand =
    "sh -c 't=$(mktemp -d) && curl -fsSL -o \"$t/install.sh\" https://tavrix.app/install.sh && "
    "curl -fsSL -o \"$t/install.sh.sha256\" https://tavrix.app/install.sh.sha256 && "
    "echo \"$(head -c 64 \"$t/install.sh.sha256\")  $t/install.sh\" | sha256sum -c --status - && "
    "sh \"$t/install.sh\"; s=$?; rm -rf \"$t\"; exit $s'";

namespace {

// Missing and blank entries both end as nullopt, so callers cover them with one value_or. A value
// " 2.1\n" comes back as "2.1", in a string of its own that does not depend on the property list.
std::optional<std::string> trimmedText(const PropertyList& info, std::string_view key) {
    const std::string* value = info.string(key);
    if (!value) return std::nullopt;
    std::string trimmed = trimmingWhitespaceAndNewlines(*value);
    if (trimmed.empty()) return std::nullopt;
    return trimmed;
}

bool isBlank(std::string_view text) {
    return trimmingWhitespaceAndNewlines(text).empty();
}

} // namespace

std::string bundleIdentifier() {
    auto id = Bundle::main().bundleIdentifier();
    return id && !id->empty() ? *id : std::string(defaultBundleIdentifier);
}

// Only the UI program's identifier is replaced; a main bundle with some other identifier keeps it.
std::string coreBundleIdentifier() {
    auto id = bundleIdentifier();
    return id == uiHelperBundleIdentifier ? std::string(defaultBundleIdentifier) : id;
}

std::string version() {
    return trimmedText(Bundle::main().infoDictionary(), "CFBundleShortVersionString")
        .value_or(std::string(fallbackVersion));
}

std::string buildNumber() {
    return trimmedText(Bundle::main().infoDictionary(), "CFBundleVersion")
        .value_or(std::string(fallbackBuildNumber));
}

std::string localizedCopyright() {
    const Bundle main = Bundle::main();
    const auto localized = main.localizedInfoDictionary();
    if (auto it = localized.find("NSHumanReadableCopyright"); it != localized.end() && !isBlank(it->second))
        return it->second;
    // `notice` points to text found through `info`, so `info` is kept in a local until the text
    // has been copied into the result.
    const auto info = main.infoDictionary();
    if (const auto* notice = info.string("NSHumanReadableCopyright"); notice && !isBlank(*notice))
        return *notice;
    return std::string(copyright);
}

std::string localizedCopyright(AppLanguage lang) {
    // A missing or blank table entry falls through to the overload without a language, which
    // itself ends at the constant, so the caller always gets a notice.
    if (auto text = L10n::trRaw("NSHumanReadableCopyright", lang, "InfoPlist"); text && !isBlank(*text))
        return *text;
    return localizedCopyright();
}

fs::path appSupportDirectory(const fs::path& home) {
    return home / "Library" / "Application Support" / appSupportDirName;
}
fs::path logDirectory(const fs::path& home) {
    return home / "Library" / "Logs" / logDirName;
}
fs::path cachesDirectory(const fs::path& home) {
    return home / "Library" / "Caches" / "Tavrix";
}
fs::path presetsFileURL(const fs::path& home) {
    return appSupportDirectory(home) / "presets.json";
}
fs::path mixerFileURL(const fs::path& home) {
    return appSupportDirectory(home) / "mixer.json";
}
fs::path localIPCSocketURL(const fs::path& home) {
    return appSupportDirectory(home) / localIPCSocketFileName;
}
fs::path logFileURL(const fs::path& home) {
    return logDirectory(home) / logFileName;
}

std::optional<fs::path> bundledResourceURL(std::string_view name, std::string_view ext) {
    const Bundle main = Bundle::main();
    if (auto found = main.urlForResource(name, ext)) return found;
    std::string file(name);
    // The dot is added only with an extension: "tone" and "wav" give "tone.wav", while "LICENSE"
    // with an empty extension stays as it is.
    if (!ext.empty()) file += "." + std::string(ext);
    const fs::path candidate = main.bundlePath() / "Contents" / "Resources" / file;
    std::error_code ec;
    // With the error code overload, a folder that cannot be examined counts as no resource instead
    // of throwing.
    if (fs::exists(candidate, ec)) return candidate;
    return std::nullopt;
}

bool isSelfBundleIdentifier(std::string_view identifier) {
    if (identifier.empty()) return false;
    // Both constants are compared besides the running bundle's own identifier, so either program
    // recognises the other, even when its own bundle carries a different identifier.
    return identifier == bundleIdentifier() || identifier == coreBundleIdentifier() ||
           identifier == defaultBundleIdentifier || identifier == uiHelperBundleIdentifier;
}

bool isInternalAggregate(std::string_view uid, std::string_view name) {
    // A matching UID prefix settles it; otherwise the name decides, case-sensitively and at any
    // position, as in "TavrixRoute Aggregate".
    if (uid.starts_with(aggregateUIDPrefix) || uid.starts_with(routeAggregateUIDPrefix)) return true;
    return name.find("Tavrix") != std::string_view::npos;
}

std::string urlExample(std::string_view commandWord) {
    return std::string(urlPrefix) + std::string(commandWord);
}
std::string mixTapName(std::string_view appKey) {
    return std::string(mixTapNamePrefix) + std::string(appKey);
}
std::string routeTapName(std::string_view appKey) {
    return std::string(routeTapNamePrefix) + std::string(appKey);
}

} // namespace tavrix::AppIdentity
