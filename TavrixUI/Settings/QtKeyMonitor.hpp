#pragma once
// The recorder's key monitor on Qt: an application event filter, installed while a shortcut is
// recorded, that sees every key press of the program before the focused control and before any
// shortcut (it takes the shortcut override too), and turns it into a stored key code with event
// modifier flags: Ctrl is Command, Meta is Control, Alt is Option. Main thread only.

#include "TavrixUI/Settings/Model/HotKeysViewModel.hpp"

#include <QObject>

class QKeyEvent;

namespace tavrix {

/// The stored key code and modifier flags of a key event; the keysym is the native one when
/// the platform gives it, else derived from the Qt key.
RecordedKey recordedKey(const QKeyEvent& event);

/// A HotKeysViewModel::KeyMonitorInstaller that filters the application's events.
HotKeysViewModel::KeyMonitorInstaller qtKeyMonitorInstaller();

} // namespace tavrix
