/*
 * Keeps at most one process activity open, with `token` as the record of whether one is held.
 */
#include "Tavrix/Engine/ActivityAssertionController.hpp"

#include "TavrixShared/Services/AppIdentity.hpp"

#include <string>

namespace tavrix {

void ActivityAssertionController::begin(std::string_view reasonSuffix) {
    if (token) return;
    token = activities_.beginActivity(options, std::string(AppIdentity::appName) + std::string(reasonSuffix));
}

void ActivityAssertionController::end() {
    if (!token) return;
    const process::ActivityToken held = *token;
    // Cleared first, so `token` is already empty while the activity is being ended.
    token.reset();
    activities_.endActivity(held);
}

} // namespace tavrix
