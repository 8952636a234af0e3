#pragma once
// How assistive tools see the UI's own buttons and windows. A self-drawn button is named by its
// accessible name, else its text (an "&" is a character, never a mnemonic), else its tooltip;
// a toggle is checkable and says whether it is on, without the button becoming checkable (a
// click does only what its owner does); a button may read as a tab. A top-level window that is
// a plain widget reads as a window. Main thread only.

#include <QString>

class QAbstractButton;
class QLabel;
class QWidget;

namespace tavrix {

/// Before the first query of any window; later calls do nothing.
void installAccessibleControls();

/// The toggle's state; a change of it is announced.
void setAccessibleToggleState(QAbstractButton& button, bool on);
/// The button reads as a tab, selected or not; a change of selection is announced.
void setAccessibleTab(QAbstractButton& button, bool selected);
/// The text a self-drawn button shows, its name when it has no accessible name of its own.
void setAccessibleDrawnText(QWidget& widget, const QString& text);
/// Sets the name only when it differs, so an unchanged name sends no change event.
void setAccessibleNameIfChanged(QWidget& widget, const QString& name);
void setAccessibleDescriptionIfChanged(QWidget& widget, const QString& description);
/// A label's text is its name: set only when it differs.
void setLabelTextIfChanged(QLabel& label, const QString& text);

} // namespace tavrix
