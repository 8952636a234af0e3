#pragma once
// A login item that tests drive: it keeps a state, counts the calls and fails when told.

#include "Platform/ServiceManagement/LoginItemService.hpp"

#include <optional>

namespace tavrix::servicemanagement {

class FakeLoginItemService final : public LoginItemService {
public:
    explicit FakeLoginItemService(LoginItemState initial = LoginItemState::notRegistered) : state_(initial) {}

    LoginItemState status() const override { return state_; }
    /// Moves to the state `setStateAfterRegister` gave unless a failure is set.
    Status<LoginItemError> registerItem() override;
    Status<LoginItemError> unregisterItem() override;

    void setState(LoginItemState state) { state_ = state; }
    /// What a successful registration leaves (`enabled` by default).
    void setStateAfterRegister(LoginItemState state) { stateAfterRegister_ = state; }
    /// The next calls fail with this error until it is cleared.
    void setRegisterFailure(std::optional<LoginItemError> error) { registerFailure_ = std::move(error); }

    int registerCalls() const { return registerCalls_; }
    int unregisterCalls() const { return unregisterCalls_; }

private:
    LoginItemState state_;
    LoginItemState stateAfterRegister_ = LoginItemState::enabled;
    std::optional<LoginItemError> registerFailure_;
    int registerCalls_ = 0;
    int unregisterCalls_ = 0;
};

} // namespace tavrix::servicemanagement
