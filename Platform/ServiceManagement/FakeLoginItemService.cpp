/*
 * Counts every registration attempt, even one set to fail, and leaves the state unchanged on
 * failure; unregistering succeeds from whatever state it finds.
 */
#include "Platform/ServiceManagement/FakeLoginItemService.hpp"

namespace tavrix::servicemanagement {

Status<LoginItemError> FakeLoginItemService::registerItem() {
    ++registerCalls_;
    if (registerFailure_) return makeErr(*registerFailure_);
    state_ = stateAfterRegister_;
    return Ok{};
}

Status<LoginItemError> FakeLoginItemService::unregisterItem() {
    ++unregisterCalls_;
    state_ = LoginItemState::notRegistered;
    return Ok{};
}

} // namespace tavrix::servicemanagement
