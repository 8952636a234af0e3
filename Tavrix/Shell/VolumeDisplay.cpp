/*
 * Builds the volume display message from a snapshot of facts, choosing the device symbol and the
 * translated badge labels on the way.
 */
#include "Tavrix/Shell/VolumeDisplay.hpp"

#include "TavrixShared/Localization/L10n.hpp"

#include <algorithm>

namespace tavrix {

CoreToUIMessage::ShowHUDVolume makeVolumeDisplay(const VolumeDisplayFacts& facts) {
    CoreToUIMessage::ShowHUDVolume display;
    display.level = facts.level;
    display.muted = facts.muted;
    display.isSoftware = facts.isSoftware;
    display.deviceName = facts.deviceName;
    // The default output is matched by its ID; an empty list or an unknown ID gives end(), which
    // must not be dereferenced.
    const auto device = std::find_if(facts.outputDevices.begin(), facts.outputDevices.end(),
                                     [&](const AudioDeviceInfo& d) { return d.id == facts.defaultOutputDeviceID; });
    // A listed device's own symbol wins even when the Bluetooth flag is set; the flag matters only
    // for an unlisted one.
    display.deviceSymbol = device != facts.outputDevices.end() ? std::string(device->symbolName())
                           : facts.deviceIsBluetooth            ? "headphones"
                                                                : "speaker.wave.2.fill";
    display.eqActive = facts.eqActive;
    display.swMasterLabel = L10n::tr(L10nKey::hudSWMasterBadge, facts.language);
    display.activeEQLabel = L10n::tr(L10nKey::hudActiveEQBadge, facts.language);
    return display;
}

} // namespace tavrix
