#include "TavrixUI/Shell/SystemAppearance.hpp"

#include <QGuiApplication>
#include <QPalette>

namespace tavrix::SystemAppearance {

namespace {
bool reduceTransparencyValue = false;
} // namespace

bool isDark() { return QGuiApplication::palette().color(QPalette::Window).lightnessF() < 0.5; }

bool reduceTransparency() { return reduceTransparencyValue; }

void setReduceTransparencyOverride(bool value) { reduceTransparencyValue = value; }

} // namespace tavrix::SystemAppearance
