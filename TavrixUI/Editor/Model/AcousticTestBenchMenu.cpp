/*
 * Maps a test signal to its symbol and title and builds the menu from both. The list is a snapshot
 * of the playing signal passed in, so it has to be built again when playback changes. Clicks are
 * passed on to the caller's callbacks.
 */
#include "TavrixUI/Editor/Model/AcousticTestBenchMenu.hpp"

#include "TavrixShared/Localization/L10n.hpp"

namespace tavrix::AcousticTestBenchMenu {

// The views point at string literals, so they stay valid after the call.
std::string_view symbol(std::optional<AcousticTestSignal> signal) {
    if (!signal) return "tuningfork";
    switch (*signal) {
    case AcousticTestSignal::leftCheck: return "l.circle.fill";
    case AcousticTestSignal::rightCheck: return "r.circle.fill";
    case AcousticTestSignal::pinkNoise: return "waveform.path";
    case AcousticTestSignal::logSweep: return "waveform.path.ecg";
    }
    return "tuningfork";
}

L10nKey menuTitleKey(AcousticTestSignal signal) {
    switch (signal) {
    case AcousticTestSignal::leftCheck: return L10nKey::testBenchLeftCheck;
    case AcousticTestSignal::rightCheck: return L10nKey::testBenchRightCheck;
    case AcousticTestSignal::pinkNoise: return L10nKey::testBenchPinkNoise;
    case AcousticTestSignal::logSweep: return L10nKey::testBenchLogSweep;
    }
    return L10nKey::testBenchLeftCheck;
}

// With four signals the idle list has 1 + 4 = 5 entries; while one plays, the separator and the
// stop item make it 7.
std::vector<PillMenuItem> items(std::optional<AcousticTestSignal> playing, AppLanguage lang,
                                const std::function<void(AcousticTestSignal)>& onToggleSignal,
                                const std::function<void()>& onStop) {
    std::vector<PillMenuItem> out;
    out.push_back({PillMenuItem::Header{L10n::tr(L10nKey::testBenchMenuHeader, lang)}});
    for (AcousticTestSignal signal : allAcousticTestSignals) {
        PillMenuItem::Action action;
        action.title = L10n::tr(menuTitleKey(signal), lang);
        action.icon = std::string(symbol(signal));
        // An empty optional equals no signal, so nothing is checked when idle.
        action.checked = playing == signal;
        // Holds copies of the callback and the signal, so the item can outlive this call's
        // arguments. An unset callback makes the click do nothing.
        action.handler = [onToggleSignal, signal] {
            if (onToggleSignal) onToggleSignal(signal);
        };
        out.push_back({std::move(action)});
    }
    if (playing) {
        out.push_back({PillMenuItem::Separator{}});
        PillMenuItem::Action stop;
        stop.title = L10n::tr(L10nKey::testBenchStopButton, lang);
        stop.icon = "stop.circle.fill";
        stop.destructive = true;
        stop.handler = [onStop] {
            if (onStop) onStop();
        };
        out.push_back({std::move(stop)});
    }
    return out;
}

} // namespace tavrix::AcousticTestBenchMenu
