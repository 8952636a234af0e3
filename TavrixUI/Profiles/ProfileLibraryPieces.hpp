#pragma once
// The small pieces the profile library window and its two tabs are built of: layouts, labels,
// symbols, dividers, the centred states, the card strip above a tab's panes and a profile's
// preview in a detail pane. Main thread only.

#include "TavrixShared/Localization/L10nKey.hpp"
#include "TavrixUI/Common/Model/ThemePalette.hpp"
#include "TavrixUI/Common/DrawnButton.hpp"

#include <QFont>
#include <QMargins>
#include <QString>

#include <string>
#include <string_view>

class QHBoxLayout;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class QWidget;

namespace tavrix {

class ApplyActionBar;
class EQStore;
class PaintedBox;
class ProfileBandListView;
class ReferenceProfilePreviewCurveView;

namespace ProfileLibraryPieces {

QString qs(const std::string& text);
std::string txt(L10nKey key, const EQStore& store);

QHBoxLayout* row(QWidget* owner, double spacing, QMargins margins = {});
QVBoxLayout* column(QWidget* owner, double spacing, QMargins margins = {});

/// A square for one symbol that lets the pointer through.
PaintedBox* symbolBox(QWidget* parent, double size);
void setSymbol(PaintedBox& box, std::string symbol, PaletteColor color);

QLabel* label(QWidget* parent, bool wrap = false);
/// Sets the text only when it differs, so an unchanged refresh lays nothing out again.
void setText(QLabel& l, const std::string& text);

/// A hairline, one pixel wide or high.
QWidget* divider(QWidget* parent, bool vertical);
void paintDivider(QWidget* divider, const ThemePalette& pal);

/// The symbol the platform's set has for `symbol`, which lacks a few of the names.
std::string standIn(std::string_view symbol);

ButtonLook capsule(const QString& text, QFont font, PaletteColor ink, PaletteColor fill, double padH, double padV);
/// A button that is one symbol, padded alike on every side.
ButtonLook symbolButton(std::string symbol, double size, PaletteColor ink, double pad);

/// A scroll area clear behind `content`; sideways: no scroll bars at all, else no horizontal one.
QScrollArea* clearScroll(QWidget* content, QWidget* parent, bool horizontal);

// A centred state: flexible space, a symbol, a text (and whatever the caller adds), flexible space.
struct StateView {
    QWidget* widget;
    QVBoxLayout* layout;
    PaintedBox* icon;
    QLabel* text;
};

/// Without a symbol when `symbolSize` is 0; `finishStateView` adds the closing space.
StateView makeStateView(QWidget* parent, double spacing, double symbolSize);
void finishStateView(StateView& s);

// A card strip above a tab's panes: a symbol, a text that yields its width, and a button.
struct NoticeStrip {
    QWidget* holder;
    PaintedBox* card;
    PaintedBox* icon;
    QLabel* text;
    DrawnButton* button;
};

NoticeStrip makeNoticeStrip(QWidget* tab, QMargins holderMargins, QMargins cardMargins);

// A profile's preview in a detail pane: the curve, the band list that scrolls, a divider and the
// apply bar, added to `layout` in that order.
struct ProfilePreview {
    ReferenceProfilePreviewCurveView* curve;
    ProfileBandListView* bands;
    QWidget* rule;
    ApplyActionBar* applyBar;
};

ProfilePreview addProfilePreview(QWidget* pane, QVBoxLayout* layout, int curveHeight);

} // namespace ProfileLibraryPieces
} // namespace tavrix
