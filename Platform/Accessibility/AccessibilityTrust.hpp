#pragma once
// Whether the process may watch the keyboard (the volume-key tap needs it). The system backend
// answers false until the desktop's key-grab answer is known; the simulated one is what tests
// drive. Main thread only.

namespace tavrix::accessibility {

class AccessibilityTrust {
public:
    virtual ~AccessibilityTrust() = default;
    virtual bool isTrusted() const = 0;
    /// With `prompt`, the user is asked to grant the trust; answers the trust as it is now.
    virtual bool requestTrust(bool prompt) = 0;
};

class SystemAccessibilityTrust final : public AccessibilityTrust {
public:
    bool isTrusted() const override { return false; }
    bool requestTrust(bool) override { return false; }
};

class SimulatedAccessibilityTrust final : public AccessibilityTrust {
public:
    explicit SimulatedAccessibilityTrust(bool trusted = false) : trusted_(trusted) {}

    bool isTrusted() const override { return trusted_; }
    bool requestTrust(bool prompt) override {
        if (prompt) ++prompts_;
        return trusted_;
    }

    void setTrusted(bool trusted) { trusted_ = trusted; }
    int prompts() const { return prompts_; }

private:
    bool trusted_;
    int prompts_ = 0;
};

} // namespace tavrix::accessibility
