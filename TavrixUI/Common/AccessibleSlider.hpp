#pragma once
// A self-drawn widget that assistive tools see as one slider: a label, a value text, a value
// with its range that can be read and set, and an increment and a decrement. The widget derives
// from QWidget first and from this second; constructing one installs, once, the factory that
// presents every such widget. Main thread only.

#include <QString>

#include <optional>

namespace tavrix {

/// The value as assistive tools read it, in the unit of the slider's value text.
struct AccessibleSliderRange {
    double current = 0;
    double minimum = 0;
    double maximum = 1;
    double step = 0;

    bool operator==(const AccessibleSliderRange&) const = default;
};

class AccessibleSlider {
public:
    virtual ~AccessibleSlider() = default;

    virtual QString accessibleSliderLabel() const = 0;
    virtual QString accessibleSliderValue() const = 0;
    /// +1 increments, -1 decrements.
    virtual void accessibleSliderStep(int direction) = 0;
    virtual AccessibleSliderRange accessibleSliderRange() const = 0;
    /// A value set by an assistive tool, already clamped into the range.
    virtual void accessibleSliderSetValue(double value) = 0;
    /// Whether the slider takes input now; a disabled one reads as disabled and ignores sets.
    virtual bool accessibleSliderEnabled() const { return true; }

protected:
    AccessibleSlider();
    /// Tells assistive tools of a new value, once per change of the value or its text.
    void announceAccessibleValue();

private:
    std::optional<std::pair<double, QString>> announced_;
};

} // namespace tavrix
