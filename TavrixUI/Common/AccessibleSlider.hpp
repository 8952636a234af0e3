#pragma once
// A self-drawn widget that assistive tools see as one slider: a label, a value text, and an
// increment and a decrement. The widget derives from QWidget first and from this second;
// constructing one installs, once, the factory that presents every such widget. Main thread only.

#include <QString>

namespace tavrix {

class AccessibleSlider {
public:
    virtual ~AccessibleSlider() = default;

    virtual QString accessibleSliderLabel() const = 0;
    virtual QString accessibleSliderValue() const = 0;
    /// +1 increments, -1 decrements.
    virtual void accessibleSliderStep(int direction) = 0;

protected:
    AccessibleSlider();
};

} // namespace tavrix
