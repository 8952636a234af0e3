/*
 * Switches a disabled equalizer on and lifts its bypass; for an enabled one it only flips the
 * bypass.
 */
#include "TavrixUI/Common/Model/EQPowerToggle.hpp"

#include "TavrixUI/Store/EQStore.hpp"

namespace tavrix {

void eqActiveToggleAction(EQStore& store) {
    if (!store.isOn()) {
        store.setEnabled(true);
        if (store.isBypassed()) store.setBypass(false);
        return;
    }
    store.setBypass(!store.isBypassed());
}

} // namespace tavrix
