/*
 * The card is built once in the constructor, and from then on refresh() restyles the same widgets
 * from the store: texts, inks, track values and which sections show. Input runs the other way, as
 * button presses, drags, scroll steps and double-clicks call store operations, and the handlers
 * set no looks themselves. A changed value therefore reaches the labels and buttons with the next
 * refresh(). paintEvent() draws the card, the glow and the divider under the child widgets, using
 * the palette that the last refresh() saved, so refresh() has to run before the first paint for
 * the colours to be right.
 */
#include "TavrixUI/Mixer/MixerSoundMagicStrip.hpp"

#include "TavrixUI/Common/AccessibleControls.hpp"
#include "TavrixUI/Common/DrawnButton.hpp"
#include "TavrixUI/Common/FeatureHelpPopoverButton.hpp"
#include "TavrixUI/Common/GlassMenuPill.hpp"
#include "TavrixUI/Common/PaintingKit.hpp"
#include "TavrixUI/Common/PaletteColors.hpp"
#include "TavrixUI/Mixer/EQStatusControls.hpp"
#include "TavrixUI/Mixer/MixerControls.hpp"
#include "TavrixUI/Common/Model/StandardColors.hpp"
#include "TavrixUI/Mixer/QuickEQMacroTrack.hpp"
#include "TavrixUI/Mixer/TactileIntensityTrack.hpp"
#include "TavrixUI/Mixer/TrackPainting.hpp"
#include "TavrixShared/Services/AppIdentity.hpp"
#include "TavrixShared/Localization/L10n.hpp"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace tavrix {

namespace S = MixerSoundMagicStripModel;

namespace {

// The two ends of the bass capsule's fill while the effect is audible; otherwise the capsule takes
// the palette's plain control fill.
const PaletteColor gradientStart{0.48, 0.22, 0.86, 1};
const PaletteColor gradientEnd{0.10, 0.46, 0.86, 1};
// Indexed by zone row. The bass track below the zones reuses the third entry.
const PaletteColor hoverTints[] = {StandardColors::accent, StandardColors::green, StandardColors::purple};

// A DrawnButton used only as a picture. Mouse events go through it to the widget beneath and it
// takes no keyboard focus, so the label inside the scene pill leaves clicks to the pill. The
// parent owns the result.
DrawnButton* passive(QWidget* parent) {
    auto* b = new DrawnButton(parent);
    b->setAttribute(Qt::WA_TransparentForMouseEvents);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

} // namespace

// Members are initialised in the order the class declares them, so soundRow_, panel_ and
// scenePill_ must stay declared before the widgets that take them as parent. Only the fixed
// structure and the handlers are set up here; texts and colours wait for refresh().
MixerSoundMagicStrip::MixerSoundMagicStrip(EQStore& store, QWidget* parent)
    : QWidget(parent), store_(store), statusRow_(new EQStatusControls(store, true, this)), soundRow_(new QWidget(this)), bassCapsule_(new DrawnButton(soundRow_)),
      quickTone_(new DrawnButton(soundRow_)), dot_(passive(soundRow_)), version_(new DrawnButton(soundRow_)),
      panel_(new QWidget(this)), offsetBadge_(new TextLine(panel_)), hint_(new TextLine(panel_)),
      resetAll_(new DrawnButton(panel_)), bassSymbol_(passive(panel_)), bassTitle_(new TextLine(panel_)), bassHelp_(new FeatureHelpPopoverButton(panel_)), bassTrack_(new TactileIntensityTrack(panel_)),
      bassValue_(new TextLine(panel_)), loudness_(new DrawnButton(panel_)), scenePill_(new GlassMenuPill(panel_)),
      sceneLabel_(passive(scenePill_)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(10, 8, 10, 8);
    outer->setSpacing(7);
    outer->addWidget(statusRow_);
    auto* row = new QHBoxLayout(soundRow_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    // These buttons can be reached with the Tab key, but a click on them does not take the focus.
    for (DrawnButton* b : {bassCapsule_, quickTone_, version_}) b->setFocusPolicy(Qt::TabFocus);
    bassCapsule_->onPress = [this] { S::toggleBassMagic(store_, 0.45); };
    quickTone_->onPress = [this] { store_.toggleQuickEQExpanded(); };
    // The callback is tested at the time of the press, so it may be set after construction or left
    // empty, in which case the press does nothing.
    version_->onPress = [this] {
        if (onOpenAbout) onOpenAbout();
    };
    row->addWidget(bassCapsule_);
    row->addWidget(quickTone_);
    // The stretch takes the spare width and keeps the dot and version at the right edge; the fixed
    // space after it still separates the two groups when no spare width is left.
    row->addStretch(1);
    row->addSpacing(4);
    auto* status = new QHBoxLayout;
    status->setSpacing(4);
    status->addWidget(dot_);
    status->addWidget(version_);
    row->addLayout(status);
    outer->addWidget(soundRow_);

    auto* panel = new QVBoxLayout(panel_);
    // The top margin leaves room for the divider, which paintEvent() draws 2.5 points below the
    // panel's top edge, in the middle of these 5 points.
    panel->setContentsMargins(0, 1 + 4, 0, 0);
    panel->setSpacing(7);
    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    header->addWidget(offsetBadge_);
    header->addWidget(hint_, 1);
    header->addSpacing(4);
    resetAll_->setFocusPolicy(Qt::TabFocus);
    resetAll_->onPress = [this] { store_.resetAllQuickEQ(); };
    header->addWidget(resetAll_);
    panel->addLayout(header);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(5);
    // The order must agree with that of S::quickEQZones(). refresh() puts entry i of that list
    // into row i, title and scroll handler included, while the drag and reset handlers below keep
    // the zone given here. If the orders differed, dragging and scrolling one track would change
    // different zones.
    const QuickEQZone zones[] = {QuickEQZone::bass, QuickEQZone::mid, QuickEQZone::treble};
    for (size_t i = 0; i < 3; ++i) {
        auto* label = new QWidget(panel_);
        auto* labelRow = new QHBoxLayout(label);
        labelRow->setContentsMargins(0, 0, 0, 0);
        labelRow->setSpacing(5);
        zoneDots_[i] = passive(label);
        titles_[i] = new TextLine(label);
        titles_[i]->setMinimumScale(0.86);
        labelRow->addWidget(zoneDots_[i]);
        labelRow->addWidget(titles_[i], 1);
        // The zone labels and the bass label share this width, and the value texts share a width
        // of 48, so the tracks line up and do not move when a title or a value gets longer.
        label->setFixedWidth(100);
        tracks_[i] = new QuickEQMacroTrack(panel_);
        tracks_[i]->setScrollContext(ScrollWheelTargetContext::isolated);
        tracks_[i]->setHoverTint(toQColor(hoverTints[i]));
        // Copied so that the handlers hold the zone by value; they run long after this loop and
        // its array are gone.
        const QuickEQZone zone = zones[i];
        // Gives no coalescing key, as the drag is bracketed below. The scroll handler does need a
        // key, which comes with the model's zone row, so refresh() sets that one.
        tracks_[i]->onChange = [this, zone](double v) { store_.setQuickEQGain(zone, v); };
        tracks_[i]->onReset = [this, zone] { store_.resetQuickEQGain(zone); };
        tracks_[i]->onDragStateChanged = [this](bool dragging) { S::bracketUndoTransaction(store_, dragging); };
        values_[i] = new TextLine(panel_);
        values_[i]->setFixedWidth(48);
        values_[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        values_[i]->onDoubleClick = [this, zone] { store_.resetQuickEQGain(zone); };
        grid->addWidget(label, int(i), 0);
        grid->addWidget(tracks_[i], int(i), 1);
        grid->addWidget(values_[i], int(i), 2);
    }
    auto* bassLabel = new QWidget(panel_);
    auto* bassLabelRow = new QHBoxLayout(bassLabel);
    bassLabelRow->setContentsMargins(0, 0, 0, 0);
    bassLabelRow->setSpacing(4);
    // These three were created on panel_, because the label widget did not exist yet in the
    // initialiser list. They move into it here, so that its row layout arranges its own children.
    bassSymbol_->setParent(bassLabel);
    bassTitle_->setParent(bassLabel);
    bassHelp_->setParent(bassLabel);
    bassLabelRow->addWidget(bassSymbol_);
    bassLabelRow->addWidget(bassTitle_, 1);
    bassLabelRow->addWidget(bassHelp_);
    bassLabel->setFixedWidth(100);
    bassTitle_->setMinimumScale(0.76);
    bassTrack_->setScrollContext(ScrollWheelTargetContext::isolated);
    bassTrack_->setHoverTint(toQColor(hoverTints[2]));
    // A drag adds no undo step per value, since the drag handler below brackets the whole gesture.
    // Scroll steps come without that bracket and are coalesced under one key instead, and a reset
    // is a discrete step of its own.
    bassTrack_->onChange = [this](double v) { store_.setBassMagic(v, std::nullopt, UndoCommitMode::None{}); };
    bassTrack_->onScrollChange = [this](double v) {
        store_.setBassMagic(v, std::nullopt, UndoCommitMode::Coalesced{"bass_magic_mixer"});
    };
    bassTrack_->onReset = [this] { store_.setBassMagic(0, std::nullopt, UndoCommitMode::Discrete{}); };
    bassTrack_->onDragStateChanged = [this](bool dragging) { S::bracketUndoTransaction(store_, dragging); };
    bassValue_->setFixedWidth(48);
    bassValue_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    bassValue_->onDoubleClick = [this] { store_.setBassMagic(0, std::nullopt, UndoCommitMode::Discrete{}); };
    // Row 3 follows zone rows 0 to 2 in the same grid, which gives the bass track the same
    // columns.
    grid->addWidget(bassLabel, 3, 0);
    grid->addWidget(bassTrack_, 3, 1);
    grid->addWidget(bassValue_, 3, 2);
    // Only the track column grows with the card; the label and value columns have fixed widths.
    grid->setColumnStretch(1, 1);
    panel->addLayout(grid);
    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->setSpacing(6);
    bottom->addWidget(loudness_);
    bottom->addWidget(scenePill_);
    bottom->addStretch(1);
    bottom->addSpacing(4);
    panel->addLayout(bottom);
    loudness_->onPress = [this] { store_.toggleLoudness(); };
    scenePill_->setLabel(sceneLabel_);
    scenePill_->setCornerRadius(10);
    scenePill_->setUseLiquidGlass(false);
    // Passed as a function and not as a finished list, so each call builds the entries from the
    // store's state at that moment.
    scenePill_->setItems([this] { return crossfeedMenuItems(store_); });
    outer->addWidget(panel_);
}

// Hands the player to the three zone tracks and the bass track. The strip keeps no pointer of its
// own and does not take ownership.
void MixerSoundMagicStrip::setHaptics(HapticPlayer* haptics) {
    for (QuickEQMacroTrack* t : tracks_) t->setHaptics(haptics);
    bassTrack_->setHaptics(haptics);
}

// Works from the top down: margins and section visibility, then the sound row, then the panel's
// contents if the panel is open. The visibility steps must stay first, because the early return
// further down depends on them.
void MixerSoundMagicStrip::refresh(const ThemePalette& pal, const PaletteColor& statusDotColor,
                                   const MixerPopoverModel::PopoverCallbacks& callbacks, bool reduceTransparency) {
    palette_ = pal;
    statusDot_ = statusDotColor;
    const AppLanguage lang = store_.language();
    const bool bypassedForm = S::isBypassedForm(store_);
    const bool active = S::isEQActive(store_);
    // The bypassed form has 6 points above and below instead of 8, which makes the card 4 points
    // lower on top of what the hidden sections save. The 10 points at the sides match the ends of
    // the divider in paintEvent().
    layout()->setContentsMargins(10, bypassedForm ? 6 : 8, 10, bypassedForm ? 6 : 8);
    soundRow_->setVisible(active);
    statusRow_->refresh(pal, statusDotColor, callbacks, reduceTransparency);
    SectionReveal::setShown(*panel_, S::showsQuickEQPanel(store_));

    // This one answer sets the capsule's fill, ink, percentage and accessible state, and the
    // sparkle in the panel. paintEvent() asks the model again for the glow, so both follow the
    // same rule.
    const bool audible = S::isBassMagicAudible(store_);
    ButtonLook bass = ButtonLook::boxed();
    bass.symbol = audible ? "sparkles" : "waveform.badge.plus";
    bass.symbolSize = 9.5;
    bass.spacing = 4;
    bass.text = QString::fromStdString(L10n::tr(L10nKey::bassMagicLabel, lang));
    bass.font = uiFont(9.5, QFont::DemiBold);
    if (audible) bass.detail = ButtonDetail{QString::number(S::bassPercent(store_)) + "%", 9, 700, true, 0.92};
    bass.ink = audible ? PaletteColor::white() : pal.primaryInk();
    bass.fill = audible ? gradientStart : pal.controlFill();
    if (audible) bass.fillEnd = gradientEnd;
    bass.stroke = audible ? pal.accentViolet().opacity(0.65) : pal.controlStroke();
    bass.strokeWidth = 0.7;
    bass.padH = 8;
    bass.size = QSize(0, 20);
    bassCapsule_->setLook(bass);
    bassCapsule_->setToolTip(QString::fromStdString(L10n::tr(L10nKey::bassMagicTooltip, lang)));
    setAccessibleToggleState(*bassCapsule_, audible);

    // The button stays highlighted while the panel is closed if a zone is off zero, so a tone
    // change in effect is not hidden. The text shows the two facts separately: open with a changed
    // zone, the label gets the bullet and then the up arrow; closed with nothing changed, it gets
    // the down arrow alone.
    const bool highlighted = store_.isQuickEQExpanded() || S::isQuickEQNonZero(store_);
    ButtonLook tone = ButtonLook::boxed();
    tone.symbol = "slider.horizontal.3";
    tone.symbolSize = 9;
    tone.text = QString::fromStdString(L10n::tr(L10nKey::quickToneShort, lang) + (S::isQuickEQNonZero(store_) ? " \u2022" : "") +
                                       (store_.isQuickEQExpanded() ? " \u02C4" : " \u02C5"));
    tone.font = uiFont(9.5, QFont::DemiBold);
    tone.ink = highlighted ? pal.accentBlue() : pal.mutedInk();
    tone.fill = highlighted ? pal.accentBlue().opacity(0.15) : pal.controlFill();
    tone.stroke = highlighted ? pal.accentBlue().opacity(0.32) : pal.controlStroke().opacity(0.75);
    tone.strokeWidth = 0.7;
    tone.padH = 7.5;
    tone.size = QSize(0, 20);
    quickTone_->setLook(tone);
    quickTone_->setToolTip(QString::fromStdString(L10n::tr(L10nKey::quickEQToggleTooltip, lang)));
    // The accessible name leaves out the bullet and the arrow; whether the panel is open is told
    // by the toggle state.
    setAccessibleNameIfChanged(*quickTone_, QString::fromStdString(L10n::tr(L10nKey::quickToneShort, lang)));
    setAccessibleToggleState(*quickTone_, store_.isQuickEQExpanded());

    ButtonLook dot = ButtonLook::boxed();
    dot.circle = true;
    dot.fill = statusDotColor;
    dot.size = QSize(6, 6);
    dot_->setLook(dot);
    ButtonLook version = ButtonLook::boxed();
    version.text = QString::fromStdString(std::string(AppIdentity::appName) + " " + AppIdentity::version());
    version.font = uiFont(9.5, QFont::Medium);
    version.ink = pal.faintInk();
    version.padH = 0.01;
    version.cornerRadius = 0.01;
    version.size = QSize(0, 16);
    version_->setLook(version);
    // The engine's state is put into words only here; the dot beside the version shows it by the
    // colour that the caller passes in.
    version_->setToolTip(QString::fromStdString(store_.engineState().localizedLabel(lang)));

    // Asks whether the panel would show if the strip itself were shown. A plain isVisible() is
    // false while the window is hidden, and the panel would then open with old contents. A closed
    // panel is skipped and filled by the first refresh after it opens; the repaint is still
    // needed, because the card behind may have new colours.
    if (!panel_->isVisibleTo(this)) {
        update();
        return;
    }
    offsetBadge_->setText(QString::fromStdString(L10n::tr(L10nKey::quickEQOffsetBadge, lang)));
    offsetBadge_->setStyle(9.5, 700, pal.mutedInk());
    hint_->setText(QString::fromStdString("\u00B7 " + L10n::tr(L10nKey::quickEQNonDestructiveHint, lang)));
    hint_->setStyle(9, 400, pal.faintInk());
    // Offered only while a zone is off zero, when there is something to reset.
    resetAll_->setVisible(S::isQuickEQNonZero(store_));
    resetAll_->setLook(ButtonLook::capsuleAction(L10n::tr(L10nKey::quickEQResetAll, lang), 9, pal.accentBlue(), 6.5, 16));
    // The loop reads three entries without checking the size, so the model must return at least
    // one for each row built in the constructor.
    const std::vector<S::ZoneRow> zones = S::quickEQZones(store_, pal);
    for (size_t i = 0; i < 3; ++i) {
        const S::ZoneRow& z = zones[i];
        ButtonLook d = ButtonLook::boxed();
        d.circle = true;
        d.fill = z.tint;
        d.size = QSize(6, 6);
        zoneDots_[i]->setLook(d);
        titles_[i]->setText(QString::fromStdString(z.title));
        titles_[i]->setStyle(10.5, 600, pal.primaryInk());
        tracks_[i]->setThemeMode(store_.themeMode());
        tracks_[i]->setTint(z.tint);
        tracks_[i]->setDB(z.db);
        tracks_[i]->setAccessibilityLabelText(
            QString::fromStdString(L10n::tr(L10nKey::quickEQTitle, lang) + " " + z.title));
        tracks_[i]->setToolTip(QString::fromStdString(L10n::tr(L10nKey::quickEQResetTooltip, lang)));
        // The zone and the key are copied because z refers to a vector that ends with this call,
        // while the handler lives on until the next refresh replaces it.
        const QuickEQZone zone = z.zone;
        const std::string key = z.coalescingKey;
        tracks_[i]->onScrollChange = [this, zone, key](double v) { store_.setQuickEQGain(zone, v, key); };
        values_[i]->setText(QString::fromStdString(z.valueText));
        values_[i]->setStyle(10, 600, z.valueInk, true);
        values_[i]->setToolTip(tracks_[i]->toolTip());
    }
    ButtonLook sparkles = ButtonLook::boxed();
    sparkles.symbol = "sparkles";
    sparkles.symbolSize = 8.5;
    sparkles.ink = audible ? pal.accentViolet() : pal.faintInk();
    sparkles.size = QSize(9, 16);
    bassSymbol_->setLook(sparkles);
    bassTitle_->setText(QString::fromStdString(L10n::tr(L10nKey::bassMagicLabel, lang)));
    bassTitle_->setStyle(10.5, 600, pal.primaryInk());
    setFeatureHelp(*bassHelp_, L10nKey::helpBassMagicTitle, L10nKey::helpBassMagicBody, L10nKey::helpBassMagicTip,
                   "sparkles", pal.accentViolet(), pal, PopoverArrowEdge::top, lang);
    bassTrack_->setThemeMode(store_.themeMode());
    bassTrack_->setAccents(pal.accentViolet(), pal.accentBlue());
    bassTrack_->setValue(store_.effectiveBassMagicAmount());
    bassTrack_->setAccessibilityLabelText(QString::fromStdString(L10n::tr(L10nKey::bassMagicLabel, lang)));
    bassTrack_->setAccessibilityValueText(QString::number(S::bassPercent(store_)) + "%");
    bassTrack_->setToolTip(QString::fromStdString(L10n::tr(L10nKey::bassMagicTooltip, lang)));
    const S::BassMagicValue bv = S::bassMagicValue(store_, pal);
    bassValue_->setText(QString::fromStdString(bv.text));
    bassValue_->setStyle(10, 600, bv.ink, true);

    const S::LoudnessToggle lt = S::loudnessToggle(store_, pal);
    // The dot after the label follows boosting, whereas the accessible state below follows
    // enabled, so the toggle can be on without showing the dot.
    ButtonLook loud = ButtonLook::toggleCapsule(
        "ear.and.waveform", 9.5, QString::fromStdString(L10n::tr(L10nKey::loudnessLabel, lang) + (lt.boosting ? " \u25CF" : "")),
        lt.ink, lt.fill, lt.stroke, 7.5);
    loud.spacing = 4;
    loudness_->setLook(loud);
    loudness_->setToolTip(QString::fromStdString(lt.tooltip));
    setAccessibleToggleState(*loudness_, lt.enabled);

    const S::ScenePill sp = S::scenePill(store_, pal);
    ButtonLook scene = ButtonLook::boxed();
    scene.symbol = sp.symbol;
    scene.symbolSize = 9.5;
    scene.spacing = 4;
    scene.text = QString::fromStdString(sp.text + " \u02C5");
    scene.font = uiFont(9.5, QFont::DemiBold);
    scene.ink = pal.primaryInk();
    scene.symbolInk = sp.symbolInk;
    scene.padH = 7.5;
    scene.size = QSize(0, 19);
    sceneLabel_->setLook(scene);
    scenePill_->setBackground(sp.background);
    scenePill_->setBorder(sp.border);
    scenePill_->setAccessibilityLabel(L10n::tr(L10nKey::scenePrefix, lang));
    scenePill_->setToolTip(QString::fromStdString(sp.tooltip));
    // Must come after setLook(): the pill is fitted to the label's new text and symbol, and
    // measured earlier it would keep the size of the previous scene's name.
    scenePill_->setFixedSize(sceneLabel_->sizeHint());
    update();
}

// Paints from back to front: card, glow, divider. Child widgets are painted after their parent, so
// the glow ends up behind the capsule.
void MixerSoundMagicStrip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintRoundedCard(p, QRectF(rect()), 11, toQColor(palette_.panelFill()), toQColor(palette_.panelStroke()), 0.85);
    // The audible capsule's glow reaches past its own row, so the card draws it beneath.
    if (soundRow_->isVisible() && S::isBassMagicAudible(store_)) {
        // The capsule's position is relative to the sound row, so it is mapped to the card's
        // coordinates first. Half the height as radius gives the shadow the capsule's own shape,
        // for example 10 for a height of 20.
        const QRectF capsule(bassCapsule_->mapTo(this, QPoint(0, 0)), bassCapsule_->size());
        fillSoftShadow(p, capsule, capsule.height() / 2, 4, 0, palette_.accentViolet().opacity(0.3));
    }
    if (panel_->isVisible()) {
        // The line keeps the card's side margins: on a card 400 points wide it runs from 10 to
        // 390.
        const double y = panel_->geometry().top() + 2.5;
        p.setPen(QPen(toQColor(palette_.ink(1, 1).opacity(S::dividerOpacity(palette_) * 0.5)), 1));
        p.drawLine(QPointF(10, y), QPointF(width() - 10, y));
    }
}

} // namespace tavrix
