/*
 * Takes in URL commands from launch arguments, open-URL events and the local socket, and turns the
 * admitted ones into calls on the actions object. Launch arguments and early open-URL events wait
 * in one pending list until engineDidStart flushes it; socket URLs go straight on. All of them
 * meet in handleURLCommand, which applies the rate limit, then the policy, and passes an allowed
 * command to executeURLCommand. A socket request to show the mixer bypasses that path and has its
 * own limiter.
 */
#include "Tavrix/Shell/URLCommandIntake.hpp"

#include "Platform/Dispatch/Clock.hpp"
#include "Platform/Text/ValidUTF8.hpp"
#include "TavrixShared/Policies/URLCommandPolicy.hpp"
#include "TavrixShared/Services/AppIdentity.hpp"
#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixShared/Services/SafeFileLogger.hpp"

#include <algorithm>
#include <utility>

namespace tavrix {

namespace {

using M = CoreToUIMessage;
using C = URLCommand::Case;
using R = URLCommandRejection::Case;

// Changes ASCII letters only, so the result does not depend on the locale and bytes of multi-byte
// characters stay as they are.
char asciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string asciiLowercased(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), asciiLower);
    return out;
}

bool hasURLPrefix(std::string_view text) {
    const std::string_view prefix = AppIdentity::urlPrefix;
    return text.size() >= prefix.size() && asciiLowercased(text.substr(0, prefix.size())) == prefix;
}

std::string cleanedForLog(std::string_view url) {
    return InputSanitizer::sanitizeURLForLog(url, URLCommandIntake::loggedURLLength);
}

} // namespace

// The two limiters have equal settings but separate counts, so a burst of showMixer requests does
// not use up the allowance for URLs.
URLCommandIntake::URLCommandIntake(URLCommandActions& actions, LogSink log)
    : actions_(actions), log_(std::move(log)),
      urlRateLimiter_(commandsPerWindow, rateWindowSeconds, dispatch::uptime()),
      showMixerRateLimiter_(commandsPerWindow, rateWindowSeconds, dispatch::uptime()) {}

bool URLCommandIntake::isParsableURL(std::string_view text) {
    // Text that validUTF8 would alter is refused instead of being repaired.
    if (text.empty() || text::validUTF8(text) != text) return false;
    return std::none_of(text.begin(), text.end(), [](char c) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed and would be
        // taken for control characters.
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
}

// Index 0 is the program's path. An argument that fails a test is skipped without ending the scan,
// and once the list is full the remaining URLs are dropped.
void URLCommandIntake::collectLaunchArguments(const std::vector<std::string>& arguments) {
    for (size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (!hasURLPrefix(argument)) continue;
        if (pendingStartupURLs_.size() >= maxPendingStartupURLs) continue;
        if (argument.size() > maxURLBytes || !isParsableURL(argument)) continue;
        pendingStartupURLs_.push_back(argument);
    }
}

bool URLCommandIntake::engineDidStart() {
    // Set before the held URLs run, so an open-URL event that arrives while they are handled goes
    // to the gate instead of into the list.
    hasStartedEngine_ = true;
    if (pendingStartupURLs_.empty()) return false;
    // Moving the list out first leaves the member empty, so nothing done by a handler can disturb
    // this loop, and a second call returns false without running anything twice.
    const auto held = std::exchange(pendingStartupURLs_, {});
    for (const auto& url : held)
        handleURLCommand(url, sourceLaunch);
    return true;
}

// URLs of another scheme are dropped without a log line. A URL of exactly maxURLBytes still passes
// the size test, and before the start a URL that finds the list full is dropped silently.
void URLCommandIntake::handleOpenURL(std::string_view url) {
    const auto scheme = ParsedURL::parse(url).scheme;
    if (!scheme || asciiLowercased(*scheme) != AppIdentity::urlScheme) return;
    if (url.size() > maxURLBytes) {
        log("Rejected oversized URL via openURL: " + cleanedForLog(url));
        return;
    }
    if (hasStartedEngine_) {
        handleURLCommand(url, sourceOpenURL);
        return;
    }
    if (pendingStartupURLs_.size() < maxPendingStartupURLs) pendingStartupURLs_.emplace_back(url);
}

void URLCommandIntake::handleIPCURL(std::string_view text) {
    const std::string source(sourceSocket);
    // The size is tested first, so the byte-by-byte check below runs on bounded text.
    if (text.size() > maxURLBytes) {
        log("Rejected oversized URL via " + source + ": " + cleanedForLog(text));
        return;
    }
    if (!isParsableURL(text)) {
        log("Rejected malformed URL via " + source + ": " + cleanedForLog(text));
        return;
    }
    handleURLCommand(text, sourceSocket);
}

void URLCommandIntake::handleIPCShowMixer() {
    const auto admission = showMixerRateLimiter_.tryAcquire(dispatch::uptime());
    if (admission.allowed) {
        // Passing false means a repeated request does not toggle a mixer that is already visible.
        actions_.showMixer(false);
        return;
    }
    // The limiter decides when a drop count is due; refusals without one stay silent, which keeps
    // a burst from flooding the log.
    if (admission.shouldLogDropCount)
        log("Warn: rate-limited local IPC showMixer burst (" + std::to_string(*admission.shouldLogDropCount) +
            " dropped)");
}

void URLCommandIntake::handleURLCommand(std::string_view url, std::string_view source) {
    const std::string from(source);
    // Admission comes before cleaning, parsing and policy, so a burst costs none of them. A URL
    // that the policy later rejects has still used its slot.
    const auto admission = urlRateLimiter_.tryAcquire(dispatch::uptime());
    if (!admission.allowed) {
        if (admission.shouldLogDropCount)
            log("Warn: rate-limited " + std::string(AppIdentity::urlPrefix) + " burst via " + from + " (" +
                std::to_string(*admission.shouldLogDropCount) + " command(s) dropped)");
        return;
    }

    const std::string cleaned = cleanedForLog(url);
    const auto decision =
        URLCommandPolicy::evaluate(ParsedURL::parse(url), actions_.allowExternalURLAutomation());
    if (const URLCommand* command = decision.command()) {
        log("Handling URL command (" + from + "): " + cleaned);
        executeURLCommand(*command);
        return;
    }

    // The dereference relies on a decision without a command carrying a rejection.
    const URLCommandRejection& rejection = *decision.rejection();
    const std::string& word = rejection.payload;
    switch (rejection.kind) {
    case R::invalidScheme:
    case R::rateLimited:
        return;
    case R::forbiddenMicUnlock:
        log("Security: blocked forbidden URL command '" + word + "' via " + from +
            " (mic unlock is UI/hotkey only)");
        return;
    case R::automationDisabled:
        log("Blocked URL command '" + word + "' via " + from +
            " (external URL automation disabled): " + cleaned);
        // This is the one rejection that the user also sees on screen; the others end in the log
        // at most.
        showAutomationHintIfDue();
        return;
    case R::debugOnlyCommand:
        log("Rejected debug-only URL command '" + word + "' via " + from);
        return;
    case R::unknownCommand:
        log("Unknown " + std::string(AppIdentity::urlPrefix) + " command '" + word + "' via " + from);
        return;
    }
}

// Limits the toast, not the log line written before it. After a toast at 10.0 s, a call at 12.0 s
// shows nothing and leaves the stored time alone, so one at 12.5 s shows again. The initial value
// of minus infinity makes the first call due at once.
void URLCommandIntake::showAutomationHintIfDue() {
    const double now = dispatch::uptime();
    if (now - lastAutomationHintToastUptime_ < automationHintIntervalSeconds) return;
    lastAutomationHintToastUptime_ = now;
    toast(HUDSymbol::automationDisabled, L10n::tr(L10nKey::hudURLAutomationDisabled, actions_.language()),
          HUDTintName::orange);
}

void URLCommandIntake::executeURLCommand(const URLCommand& command) {
    const AppLanguage lang = actions_.language();
    switch (command.kind) {
    case C::selectPreset:
        // The toast names the preset that was found, not the text asked for; without a match
        // nothing is shown.
        if (const auto preset = actions_.selectPresetNamed(command.query))
            toast(HUDSymbol::presetSelected,
                  formatLocalized(L10nKey::hudPresetSwitched, lang, preset->displayName(lang)),
                  HUDTintName::cyan);
        return;
    case C::openMixer:
        actions_.showMixer(false);
        return;
    case C::openEQ:
        actions_.showEQ(false);
        return;
    case C::micLock: {
        // Only ever locks: an existing lock is left exactly as it is.
        if (!actions_.isMicLocked() && !actions_.micLockManagerIsLocked())
            actions_.micLockManagerSetLocked(true);
        // Read after the lock call, because the manager updates this status before setLocked
        // returns. The toast appears even when the lock was already on, and turns into a warning
        // with the counts when some inputs cannot be controlled.
        const MicLockStatus status = actions_.micLockStatus();
        if (status.hasUncontrollableInputs())
            toast(HUDSymbol::warning,
                  formatLocalized(L10nKey::hudMicPartiallyLocked, lang, status.lockedInputCount,
                                  status.totalInputs),
                  HUDTintName::orange);
        else
            toast(HUDSymbol::micLocked, L10n::tr(L10nKey::hudMicLocked, lang), HUDTintName::red);
        return;
    }
    case C::toggleEQ:
        // The hot-key table brings its own toast, so adding one here would show two.
        actions_.handleHotKeyAction(HotKeyAction::toggleEQ);
        return;
    case C::eqOn:
        // Being heard takes both flags: switched on and not bypassed. Each setter is called only
        // when its flag has to change, while the toast confirms the command either way. The eqOff
        // case below only bypasses and leaves the on state untouched.
        if (!actions_.isOn()) actions_.setEnabled(true);
        if (actions_.isBypassed()) actions_.setBypass(false);
        toast(HUDSymbol::eqOn, L10n::tr(L10nKey::hudEQOn, lang), HUDTintName::green);
        return;
    case C::eqOff:
        if (!actions_.isBypassed()) actions_.setBypass(true);
        toast(HUDSymbol::eqOff, L10n::tr(L10nKey::hudEQOff, lang), HUDTintName::orange);
        return;
    case C::toggleLoudness: {
        actions_.toggleLoudness();
        // Read after the toggle, so text and tint describe the new state.
        const bool on = actions_.loudnessEnabled();
        toast(HUDSymbol::loudness, L10n::tr(on ? L10nKey::hudLoudnessOn : L10nKey::hudLoudnessOff, lang),
              on ? HUDTintName::purple : HUDTintName::secondary);
        return;
    }
    case C::toggleAB:
        actions_.handleHotKeyAction(HotKeyAction::toggleAB);
        return;
    case C::toggleFocus:
        actions_.handleHotKeyAction(HotKeyAction::toggleFocusBubble);
        return;
    case C::toggleMixer:
        actions_.showMixer(true);
        return;
    case C::toggleEQWindow:
        actions_.showEQ(true);
        return;
    case C::openDiagnostics:
        actions_.sendOpen(M::ShowDiagnostics{});
        return;
    case C::openHotKeys:
        // The login item status is refreshed before the settings window is requested, here and for
        // openSettings.
        actions_.refreshLoginItemStatus(true);
        actions_.sendOpen(M::ShowSettings{SettingsTab::controls});
        return;
    case C::openSettings:
        actions_.refreshLoginItemStatus(true);
        actions_.sendOpen(M::ShowSettings{SettingsTab::general});
        return;
    }
}

void URLCommandIntake::toast(HUDSymbol icon, std::string message, HUDTintName tint) {
    actions_.sendOpen(M::ShowHUDMessage{std::string(hudSymbolName(icon)), std::move(message), tint});
}

void URLCommandIntake::log(const std::string& line) const {
    if (log_)
        log_(line);
    else
        logMsg(line);
}

} // namespace tavrix
