#pragma once
// What the platform says about appearance, read where the views need it. Qt 6.4 has no
// colour-scheme query, so dark is read from the application palette; there is no reduced-
// transparency setting here, so it reads false unless a test or a caller sets it. Main thread only.

namespace tavrix::SystemAppearance {

/// The application palette's window colour is dark.
bool isDark();

/// False unless overridden.
bool reduceTransparency();
void setReduceTransparencyOverride(bool value);

} // namespace tavrix::SystemAppearance
