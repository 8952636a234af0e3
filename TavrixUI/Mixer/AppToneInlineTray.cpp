/*
 * Builds one set of chips, tracks and labels in the constructor and restyles it on each setTray
 * call. The callbacks capture only a mode or a zone and read app_ when they fire, so they act on
 * the app given last. Edits go to EQStore; chips, value texts and the reset button follow when
 * setTray is called with the resulting trim. The zone widgets, zoneOrder, hoverTints and the
 * look's zones are matched purely by index.
 */
#include "TavrixUI/Mixer/AppToneInlineTray.hpp"

#include "TavrixUI/Common/DrawnButton.hpp"
#include "TavrixUI/Common/PaintingKit.hpp"
#include "TavrixUI/Common/PaletteColors.hpp"
#include "TavrixUI/Mixer/MixerControls.hpp"
#include "TavrixUI/Common/Model/StandardColors.hpp"
#include "TavrixUI/Mixer/QuickEQMacroTrack.hpp"
#include "TavrixUI/Store/EQStore.hpp"
#include "TavrixShared/Localization/L10n.hpp"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace tavrix {

namespace {

// This order must agree with the zones toneTray returns: setTray shows zones[z] on the track whose
// edits go to zoneOrder[z]. A mismatch would show one zone and change another.
const QuickEQZone zoneOrder[] = {QuickEQZone::bass, QuickEQZone::mid, QuickEQZone::treble};
const PaletteColor hoverTints[] = {StandardColors::accent, StandardColors::green, StandardColors::purple};

} // namespace

AppToneInlineTray::AppToneInlineTray(EQStore& store, QWidget* parent) : QWidget(parent), store_(store) {
    auto* outer = new QVBoxLayout(this);
    // The top margin of 8 px leaves room for the divider that paintEvent draws above the chips.
    outer->setContentsMargins(0, 2 + 6, 0, 0);
    outer->setSpacing(6);
    auto* modes = new QHBoxLayout;
    modes->setSpacing(4);
    for (size_t i = 0; i < chips_.size(); ++i) {
        chips_[i] = new DrawnButton(this);
        // Copied into the lambda by value, because the loop variable is gone when the chip is
        // pressed. The preset list needs an entry for each chip.
        const AppToneMode mode = kAppToneQuickPresets[i];
        chips_[i]->onPress = [this, mode] { store_.applyAppToneMode(app_, mode); };
        modes->addWidget(chips_[i]);
    }
    // The stretch holds the chips left and the reset button right, so the chips stay in place when
    // the button is hidden.
    modes->addStretch(1);
    reset_ = new DrawnButton(this);
    reset_->onPress = [this] { store_.resetAppToneTrim(app_); };
    modes->addWidget(reset_);
    outer->addLayout(modes);
    auto* zones = new QGridLayout;
    zones->setHorizontalSpacing(6);
    zones->setVerticalSpacing(4);
    for (size_t z = 0; z < 3; ++z) {
        auto* caption = new QHBoxLayout;
        caption->setSpacing(3);
        labels_[z] = new TextLine(this);
        labels_[z]->setMinimumScale(0.84);
        hints_[z] = new TextLine(this);
        caption->addWidget(labels_[z]);
        caption->addWidget(hints_[z]);
        caption->addStretch(1);
        auto* captionBox = new QWidget(this);
        captionBox->setLayout(caption);
        caption->setContentsMargins(0, 0, 0, 0);
        captionBox->setMinimumWidth(82);
        captionBox->setMaximumWidth(108);
        captionBox->setFixedWidth(94);
        tracks_[z] = new QuickEQMacroTrack(this);
        tracks_[z]->setScrollContext(ScrollWheelTargetContext::insideVerticalScrollView);
        tracks_[z]->setHoverTint(toQColor(hoverTints[z]));
        const QuickEQZone zone = zoneOrder[z];
        tracks_[z]->onChange = [this, zone](double db) { store_.setAppToneZoneGain(app_, zone, db); };
        // Puts this one zone back to 0 dB, as a double click on its value does; the reset button
        // hands the whole app to resetAppToneTrim instead.
        tracks_[z]->onReset = [this, zone] { store_.setAppToneZoneGain(app_, zone, 0); };
        values_[z] = new TextLine(this);
        // A fixed, right-aligned column keeps the track from changing width as the value text
        // grows or shrinks during a drag.
        values_[z]->setFixedWidth(34);
        values_[z]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        values_[z]->onDoubleClick = [this, zone] { store_.setAppToneZoneGain(app_, zone, 0); };
        zones->addWidget(captionBox, int(z), 0);
        zones->addWidget(tracks_[z], int(z), 1);
        zones->addWidget(values_[z], int(z), 2);
    }
    // Only the track column stretches, so the tracks take up the spare width.
    zones->setColumnStretch(1, 1);
    outer->addLayout(zones);
}

// Keeps app, palette and look as members because they are needed after the call: the app by the
// callbacks, the other two by paintEvent.
void AppToneInlineTray::setTray(const AudioAppInfo& app, const std::string& title, const AppToneTrim& trim,
                                const ThemePalette& palette) {
    app_ = app;
    palette_ = palette;
    const AppLanguage lang = store_.language();
    look_ = toneTray(trim, lang, palette);
    for (size_t i = 0; i < chips_.size(); ++i) {
        const ToneChip& c = look_.chips[i];
        ButtonLook l = ButtonLook::boxed();
        l.text = QString::fromStdString(c.title);
        l.font = uiFont(9, QFont::DemiBold);
        l.ink = c.ink;
        l.fill = c.fill;
        l.padH = 6;
        l.size = QSize(0, 18);
        chips_[i]->setLook(l);
        chips_[i]->setToolTip(l.text);
    }
    ButtonLook r = ButtonLook::boxed();
    r.text = QString::fromStdString(L10n::tr(L10nKey::appToneReset, lang));
    r.font = uiFont(9, QFont::DemiBold);
    r.ink = palette.accentBlue();
    r.padH = 4;
    r.size = QSize(0, 16);
    r.cornerRadius = 0.01;
    reset_->setLook(r);
    reset_->setVisible(look_.showsReset);
    for (size_t z = 0; z < 3; ++z) {
        const ToneZoneRow& row = look_.zones[z];
        labels_[z]->setText(QString::fromStdString(row.label));
        labels_[z]->setStyle(9.5, 600, palette.primaryInk());
        hints_[z]->setText(QString::fromStdString(row.hint));
        hints_[z]->setStyle(8, 500, palette.faintInk(), true);
        tracks_[z]->setThemeMode(store_.themeMode());
        tracks_[z]->setTint(row.tint);
        tracks_[z]->setDB(row.db);
        // The app title comes first so that tracks of different rows can be told apart: title
        // "Music" and label "Bass" read as "Music Bass".
        tracks_[z]->setAccessibilityLabelText(QString::fromStdString(title + " " + row.label));
        tracks_[z]->setToolTip(QString::fromStdString(L10n::tr(L10nKey::quickEQResetTooltip, lang)));
        values_[z]->setText(QString::fromStdString(row.valueText));
        values_[z]->setStyle(9.5, 600, row.valueInk, true);
    }
    // The child setters do not cover the divider, which this widget paints itself from the new
    // palette and look.
    update();
}

// A 1 px pen centred on 2.5 covers exactly y 2 to 3, within the top margin. The line gets half the
// look's divider opacity, so 0.4 is drawn as 0.2.
void AppToneInlineTray::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QColor line = toQColor(palette_.ink(1, 1).opacity(look_.dividerOpacity * 0.5));
    p.setPen(QPen(line, 1));
    p.drawLine(QPointF(0, 2.5), QPointF(width(), 2.5));
}

} // namespace tavrix
