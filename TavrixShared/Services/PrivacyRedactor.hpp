#pragma once
// Personal data taken out of text that leaves the user's control: every log line, the
// diagnostics report and the device names it shows. Two levels: basic (paths in home folders,
// hardware addresses, device identifiers, UUIDs, owners' names in device names and the user's
// own names replaced; application and device names kept) and full (those names replaced too).
// Pure functions of the text and the current user; the compiled patterns and word tables are
// built once and immutable afterwards, so every operation may run on any thread at once.

#include <string>
#include <string_view>
#include <vector>

namespace tavrix::PrivacyRedactor {

struct Context {
    /// The current user's home folder.
    std::string homeDirectory;
    /// The login (short) name.
    std::string userName;
    std::string fullUserName;
    /// Names that disappear at the full level.
    std::vector<std::string> knownDeviceNames;
    std::vector<std::string> knownAppNames;
    /// True for the basic level, false for the full level.
    bool includeAppAndDeviceNames = true;

    /// The home folder, login name and full name of the user running the process, with the
    /// three other fields as given.
    static Context current(std::vector<std::string> knownDeviceNames, std::vector<std::string> knownAppNames,
                           bool includeAppAndDeviceNames);
};

/// The complete redaction; an empty text comes back unchanged.
std::string redact(std::string_view text, const Context& context);
/// `redact` with the current user's context built from the arguments.
std::string redact(std::string_view text, std::vector<std::string> knownDeviceNames,
                   std::vector<std::string> knownAppNames, bool includeAppAndDeviceNames);
/// The basic level with the current user's context: what every log line goes through.
std::string redactForDiskLog(std::string_view text);
/// Only hardware addresses, and only in texts longer than 16 characters.
std::string redactMACAddresses(std::string_view text);
/// The name only says what kind of device it is ("MacBook Pro Microphone", "External
/// Headphones"), so it needs no hiding.
bool isGenericDeviceName(std::string_view name);
/// A device name as it may be shown: personal data removed; with `includeDeviceName` false,
/// anything but a generic kind label or an already redacted name becomes "<Redacted Device>".
std::string redactDeviceName(std::string_view name, bool includeDeviceName);

} // namespace tavrix::PrivacyRedactor
