/*
 * Builds and refreshes the equalizer's row of capsules and the preset pill, both in a card and in
 * a strip form chosen once by inStrip_. The constructors fix the layout and wire the presses;
 * refresh then reads the store and derives looks, texts and visibility from it. Presses change the
 * store or call a callback and repaint nothing themselves, so a refresh has to follow before the
 * controls show the new state. A refresh must also come first of all, because the callbacks and
 * the menu's scenes action are handed over there.
 */
#include "TavrixUI/Mixer/EQStatusControls.hpp"

#include "TavrixUI/Common/AccessibleControls.hpp"
#include "TavrixUI/Common/DrawnButton.hpp"
#include "TavrixUI/Common/EQSparklineView.hpp"
#include "TavrixUI/Common/GlassMenuPill.hpp"
#include "TavrixUI/Common/Model/EQPowerToggle.hpp"
#include "TavrixUI/Common/PaintingKit.hpp"
#include "TavrixUI/Common/PaletteColors.hpp"
#include "TavrixUI/Common/SymbolCatalog.hpp"
#include "TavrixUI/Mixer/MixerControls.hpp"
#include "TavrixUI/Mixer/MixerPopoverSections.hpp"
#include "TavrixUI/Common/Model/StandardColors.hpp"
#include "TavrixShared/Localization/L10n.hpp"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tavrix {

namespace S = MixerSoundMagicStripModel;
namespace M = MixerPopoverModel;

namespace {

// The two ends of the card's bass capsule while the enhancement is audible; otherwise that capsule
// takes the plain control fill.
const PaletteColor gradientStart{0.48, 0.22, 0.86, 1};
const PaletteColor gradientEnd{0.10, 0.46, 0.86, 1};

/// Symbol, name, automatic-profile mark and chevron; the name takes what the pill is given
/// between its least and its natural width, shrinking its type to 0.88 before it is cut.
class PresetPillLabel final : public QWidget {
public:
    // Presses fall through to the pill that holds this label, so the whole pill reacts and not
    // just its edge.
    explicit PresetPillLabel(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }
    std::string symbol;
    QString name;
    bool autoMark = false;
    // Bounds for the name alone, without symbol, mark or chevron. PresetPill::refresh overwrites
    // both on each call, with a tighter pair for the strip.
    double minName = 72, maxName = 165;
    ThemePalette palette;

    static QFont nameFont(double scale = 1) { return uiFont(10.5 * scale, QFont::Medium); }
    // Measured at full size, so the hints do not depend on how far the last paint shrank the type.
    double fullNameWidth() const { return QFontMetricsF(nameFont()).horizontalAdvance(name); }
    // A short name still claims minName and a long one stops at maxName: with 72 and 165, a name
    // 40 wide gets 72 and one 200 wide gets 165.
    double idealNameWidth() const { return std::clamp(fullNameWidth(), minName, maxName); }
    /// Everything but the name.
    double chromeWidth() const { return 7.5 + 10 + 4.5 + (autoMark ? 4.5 + 4.5 : 0) + 4.5 + 7.5 + 7.5; }
    // Rounded up so that a fraction never costs the name its last letter. Without the mark the
    // chrome is 41.5, so a name 100 wide asks for 142; with the mark the chrome is 50.5 and the
    // hint 151.
    QSize sizeHint() const override { return {static_cast<int>(std::ceil(chromeWidth() + idealNameWidth())), 22}; }
    QSize minimumSizeHint() const override { return {static_cast<int>(std::ceil(chromeWidth() + minName)), 22}; }

protected:
    // Walks x from left to right with the same paddings and gaps that chromeWidth() adds up. A
    // change to one of these numbers has to be made in both places, or the chevron drifts from the
    // right edge.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        double x = 7.5;
        SymbolCatalog::paint(p, QRectF(x, (height() - 10) / 2.0, 10, 10), symbol, toQColor(palette.accentBlue()));
        x += 10 + 4.5;
        // The name gets what the chrome leaves, and zero rather than a negative width when the
        // pill is narrower than its chrome.
        const double w = std::clamp(width() - chromeWidth(), 0.0, idealNameWidth());
        const double full = fullNameWidth();
        // For a name 160 wide in 150 the type scales to 0.94 and fits. In 100 the ratio would be
        // 0.625, so 0.88 holds, the name still needs about 141, and the elision below cuts it.
        p.setFont(nameFont(full > w && full > 0 ? std::max(0.88, w / full) : 1));
        p.setPen(toQColor(palette.primaryInk()));
        const QFontMetricsF fm(p.font());
        p.drawText(QRectF(x, 0, w, height()), Qt::AlignLeft | Qt::AlignVCenter, fm.elidedText(name, Qt::ElideRight, w));
        x += w + 4.5;
        if (autoMark) {
            p.setPen(Qt::NoPen);
            p.setBrush(toQColor(palette.accentGreen().opacity(0.9)));
            p.drawEllipse(QRectF(x, (height() - 4.5) / 2.0, 4.5, 4.5));
            x += 4.5 + 4.5;
        }
        SymbolCatalog::paint(p, QRectF(x, (height() - 7.5) / 2.0, 7.5, 7.5), "chevron.down", toQColor(palette.mutedInk()));
    }
};

/// The sparkline as a button: the miniature takes no clicks itself.
DrawnButton* makeSparklineButton(QWidget* parent) {
    auto* button = new DrawnButton(parent);
    button->setLook(ButtonLook::faceless());
    button->setCursor(Qt::ArrowCursor);
    button->setFixedSize(EQSparklineView::width, EQSparklineView::height);
    return button;
}

// The constructor passes in sparklineButton_, so that member must stay declared before sparkline_,
// as members are initialized in the order of their declaration.
EQSparklineView* sparklineIn(QWidget* button) {
    auto* view = new EQSparklineView(button);
    view->setAttribute(Qt::WA_TransparentForMouseEvents);
    return view;
}

} // namespace

// The label is created as a child of pill_, which therefore has to be declared ahead of label_.
PresetPill::PresetPill(EQStore& store, bool inStrip, QWidget* parent)
    : QWidget(parent), store_(store), inStrip_(inStrip), pill_(new GlassMenuPill(this)), label_(new PresetPillLabel(pill_)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pill_);
    pill_->setLabel(label_);
    pill_->setCornerRadius(7);
    pill_->setUseLiquidGlass(false);
    // The items are built when the pill asks for them, so they use the scenesAction_ of the latest
    // refresh and the store as it is at that time.
    pill_->setItems([this] { return store_.presetMenuItems(true, scenesAction_); });
}

// Brings the pill in line with the store and keeps the action for its menu. The scene look is for
// the strip alone; in the card an active scene leaves the pill in its ordinary colours.
void PresetPill::refresh(const ThemePalette& pal, std::function<void()> scenesAction) {
    scenesAction_ = std::move(scenesAction);
    const bool scene = inStrip_ && S::isSceneActive(store_);
    pill_->setBackground(scene ? pal.accentBlue().opacity(0.13) : pal.controlFill());
    pill_->setBorder(scene ? pal.accentBlue().opacity(0.34) : pal.controlStroke());
    pill_->setAccessibilityLabel(L10n::tr(L10nKey::presetMenuPrefix, store_.language()));
    pill_->setToolTip(QString::fromStdString(S::presetPillTooltip(store_, inStrip_)));
    // label_ is held as a plain QWidget because its class is local to this source; the constructor
    // creates no other type, which is what makes the static cast valid.
    auto* label = static_cast<PresetPillLabel*>(label_);
    // Both hints are computed from the label's fields, so they must be taken before the fields
    // change. The comparison further down then spares the layout a pass when only colours differ.
    const QSize before = label->sizeHint(), leastBefore = label->minimumSizeHint();
    label->symbol = scene ? "sparkles" : "dial.medium";
    label->name = QString::fromStdString(store_.activePresetDisplayName());
    // A scene takes the automatic-profile mark away, which also makes the label 9 narrower.
    label->autoMark = store_.autoDeviceProfiles() && !scene;
    label->minName = inStrip_ ? 66 : 72;
    label->maxName = inStrip_ ? 146 : 165;
    label->palette = pal;
    if (label->sizeHint() != before || label->minimumSizeHint() != leastBefore) label->updateGeometry();
    label->update();
    // As wide as the name wants, down to the least name width when the row is short of room.
    pill_->setFixedHeight(22);
    // In the strip, a name 100 wide without the mark gives a range from 108 to 142, and the row's
    // layout picks a width within it.
    pill_->setMinimumWidth(label->minimumSizeHint().width());
    pill_->setMaximumWidth(label->sizeHint().width());
}

EQStatusControls::EQStatusControls(EQStore& store, bool inStrip, QWidget* parent)
    : QWidget(parent), store_(store), inStrip_(inStrip), mixer_(statusDotCapsule(this)), status_(new DrawnButton(this)),
      bass_(new DrawnButton(this)), openEditor_(new DrawnButton(this)), secondLine_(new QWidget(this)),
      offDot_(new DrawnButton(this)), offNote_(new TextLine(this)), enable_(new DrawnButton(this)),
      preset_(new PresetPill(store, inStrip, this)), sparklineButton_(makeSparklineButton(this)),
      sparkline_(sparklineIn(sparklineButton_)) {
    // Both forms create the same widgets and differ in which layout receives them. In the card,
    // adding widgets to the second layout makes them children of secondLine_, so hiding that
    // widget hides them together.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(7);
    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    auto* second = new QHBoxLayout(secondLine_);
    second->setContentsMargins(0, 0, 0, 0);
    second->setSpacing(6);
    // The dot is a button used as a picture: it takes neither clicks nor focus.
    offDot_->setAttribute(Qt::WA_TransparentForMouseEvents);
    offDot_->setFocusPolicy(Qt::NoFocus);
    if (inStrip) {
        // Tab still reaches these buttons, but a click does not pull the focus away from where it
        // was.
        for (DrawnButton* b : {status_, bass_, openEditor_, enable_}) b->setFocusPolicy(Qt::TabFocus);
        // These three have no place in the strip's row. Unhidden, the mixer capsule and the dot
        // would lie loose over it, since no layout positions them.
        mixer_->hide();
        offDot_->hide();
        secondLine_->hide();
        row->addWidget(status_);
        row->addWidget(bass_);
        row->addWidget(preset_);
        row->addWidget(sparklineButton_);
        row->addWidget(offNote_);
        row->addWidget(enable_);
        row->addStretch(1);
        // The stretch before it can shrink to nothing, whereas this spacing stays and keeps the
        // editor button a little apart.
        row->addSpacing(2);
        row->addWidget(openEditor_);
        offNote_->setMinimumScale(0.8);
    } else {
        row->addWidget(mixer_);
        row->addWidget(status_);
        row->addWidget(bass_);
        row->addStretch(1);
        row->addSpacing(2);
        row->addWidget(openEditor_);
        second->addWidget(offDot_);
        second->addWidget(offNote_, 1);
        second->addWidget(preset_);
        second->addStretch(1);
        second->addSpacing(2);
        second->addWidget(enable_);
        second->addWidget(sparklineButton_);
    }
    outer->addLayout(row);
    outer->addWidget(secondLine_);

    connect(mixer_, &QAbstractButton::clicked, this, [this] { M::toggleMixerAction(store_); });
    // The state is read at the time of the press, not taken from the last refresh. In a bypassed
    // strip the press ends the bypass; in the other cases it goes through the shared equalizer
    // toggle.
    status_->onPress = [this] {
        if (inStrip_ && S::eqState(store_) == S::EQState::bypassed)
            store_.setBypass(false);
        else
            eqActiveToggleAction(store_);
    };
    bass_->onPress = [this] { S::toggleBassMagic(store_, inStrip_ ? 0.45 : 0.35); };
    openEditor_->onPress = [this] {
        // callbacks_ is null until the first refresh, and the function itself may be empty; in
        // both cases the press does nothing.
        if (callbacks_ && callbacks_->onOpenEQ) callbacks_->onOpenEQ();
    };
    enable_->onPress = [this] { store_.setEnabled(true); };
    connect(static_cast<DrawnButton*>(sparklineButton_), &QAbstractButton::clicked, this, [this] {
        if (inStrip_)
            store_.toggleQuickEQExpanded();
        else if (callbacks_ && callbacks_->onOpenEQ)
            callbacks_->onOpenEQ();
    });
}

void EQStatusControls::refresh(const ThemePalette& pal, const PaletteColor& statusDotColor,
                               const M::PopoverCallbacks& callbacks, bool reduceTransparency) {
    // The address is kept, not a copy, so the caller's object has to stay alive while a press can
    // still reach it or until a later refresh replaces it.
    callbacks_ = &callbacks;
    const AppLanguage lang = store_.language();
    auto tr = [lang](L10nKey k) { return QString::fromStdString(L10n::tr(k, lang)); };
    const S::EQState state = S::eqState(store_);
    const bool active = state == S::EQState::active;
    const bool bypassedRow = inStrip_ && state == S::EQState::bypassed;

    if (!inStrip_) {
        const bool mixerActive = M::isMixerActive(store_);
        mixer_->setLook(statusDotLook(mixerActive, 10, 8, 4, pal,
                                      L10n::tr(mixerActive ? L10nKey::mixerOn : L10nKey::mixerPaused, lang)));
        mixer_->setToolTip(tr(L10nKey::mixerToggleTooltip));
        setAccessibleNameIfChanged(*mixer_, mixer_->toolTip());
        setAccessibleToggleState(*mixer_, mixerActive);
    }

    ButtonLook status = ButtonLook::textCapsule(tr(active && !bypassedRow ? L10nKey::eqOn : L10nKey::eqOff), 10, pal.mutedInk(),
                                     pal.controlFill(), bypassedRow ? 8 : 7.5, 20);
    status.font.setWeight(QFont::DemiBold);
    status.spacing = inStrip_ ? 4.5 : 4;
    status.dot = pal.faintInk();
    // The capsule starts out in its muted colours, and the active state overrides ink, dot and
    // fill together.
    if (active) {
        status.ink = pal.accentGreen();
        status.dot = pal.accentGreen();
        status.fill = StandardColors::green.withAlpha(inStrip_ ? 0.15 : 0.14);
    }
    if (bypassedRow) {
        status.stroke = pal.controlStroke();
        status.strokeWidth = 0.7;
    }
    status_->setLook(status);
    status_->setToolTip(tr(L10nKey::eqToggleTooltip));
    setAccessibleNameIfChanged(*status_, tr(L10nKey::eqToggleTooltip));
    setAccessibleToggleState(*status_, active && !bypassedRow);

    const bool audible = S::isBassMagicAudible(store_);
    ButtonLook bass = ButtonLook::boxed();
    if (inStrip_) {
        bass = ButtonLook::textCapsule(tr(L10nKey::bassMagicLabel), 9.5, pal.mutedInk(), pal.controlFill(), 7.5, 19);
        bass.font.setWeight(QFont::Medium);
        bass.symbol = "waveform.badge.plus";
        bass.symbolSize = 9;
        bass.spacing = 3.5;
        bass.stroke = pal.controlStroke().opacity(0.65);
        bass.strokeWidth = 0.65;
    } else {
        // While audible, the card's capsule shows the strength in place of the name, for example
        // 45 as "45%". The accessible name set below stays the full label, so a screen reader
        // still hears what the number belongs to.
        bass = ButtonLook::textCapsule(audible ? QString::number(S::bassPercent(store_)) + "%" : tr(L10nKey::bassMagicShort), 9.5,
                       audible ? PaletteColor::white() : pal.mutedInk(), audible ? gradientStart : pal.controlFill(), 7, 20);
        if (audible) bass.fillEnd = gradientEnd;
        bass.symbol = audible ? "sparkles" : "waveform.badge.plus";
        bass.symbolSize = 8.5;
    }
    bass_->setLook(bass);
    bass_->setToolTip(tr(L10nKey::bassMagicTooltip));
    setAccessibleNameIfChanged(*bass_, tr(L10nKey::bassMagicLabel));
    setAccessibleToggleState(*bass_, audible);
    // The card keeps this button in every state; the strip offers it just in its bypassed row.
    bass_->setVisible(!inStrip_ || bypassedRow);

    ButtonLook open = ButtonLook::textCapsule(tr(inStrip_ ? L10nKey::openStudioEQShort : L10nKey::openEQLink), inStrip_ ? 10 : 10.5,
                                   pal.adaptiveInk(0.06, 0.075, 0.105), pal.raisedFill(), inStrip_ ? 8 : 8.5, 22);
    open.trailingSymbol = "arrow.up.right";
    open.trailingSymbolSize = inStrip_ ? 8.5 : 9;
    open.spacing = inStrip_ ? 3 : 3.5;
    open.stroke = pal.controlStroke();
    open.strokeWidth = 0.7;
    openEditor_->setLook(open);
    openEditor_->setToolTip(tr(L10nKey::openEQTooltip));

    const bool off = state == S::EQState::off;
    ButtonLook dot = ButtonLook::boxed();
    dot.circle = true;
    dot.fill = statusDotColor;
    dot.size = QSize(6, 6);
    offDot_->setLook(dot);
    // The dot, the note and the enable button appear together in the card when the state is off;
    // the strip shows the last two without the dot.
    offDot_->setVisible(!inStrip_ && off);
    offNote_->setText(tr(L10nKey::engineOffNote));
    offNote_->setStyle(9.5, 500, pal.warningInk());
    offNote_->setVisible(off && !bypassedRow);
    enable_->setLook(ButtonLook::textCapsule(tr(L10nKey::enableShort), 9.5, pal.onAccentForeground(), pal.accentGreen(), inStrip_ ? 7 : 7.5, 17));
    enable_->setVisible(off && !bypassedRow);

    // The card goes by the active state, while the strip asks the store whether it is on and
    // leaves out the bypassed case.
    const bool showsPreset = inStrip_ ? store_.isOn() && !bypassedRow : active;
    preset_->setVisible(showsPreset);
    sparklineButton_->setVisible(showsPreset);
    // A hidden pill and sparkline keep their old contents. That does no harm, because the call
    // that shows them again also refreshes them.
    if (showsPreset) {
        // The scenes page is preferred, then the audio tab of the settings; with neither callback
        // the function stays empty. Both are copied, so this action does not depend on the
        // callbacks object living on.
        std::function<void()> scenes;
        if (callbacks.onOpenAutoScenes)
            scenes = callbacks.onOpenAutoScenes;
        else if (callbacks.onOpenSettings)
            scenes = [cb = callbacks.onOpenSettings] { cb(SettingsTab::audio); };
        preset_->refresh(pal, scenes);
        EQSparklineInput input;
        input.bands = store_.preset().bands;
        input.preamp = store_.preset().preamp;
        input.quickEQOffset = store_.quickEQOffset();
        input.sampleRate = store_.currentSampleRate();
        input.isActive = active;
        input.themeMode = store_.themeMode();
        input.scheme = pal.scheme;
        input.reduceTransparency = reduceTransparency;
        sparkline_->setInput(input);
        // The tooltip follows what the click does: the strip unfolds the quick equalizer, the card
        // opens the editor.
        sparklineButton_->setToolTip(tr(inStrip_ ? L10nKey::quickEQToggleTooltip : L10nKey::openEQTooltip));
    }
    // A bypassed card shrinks to its first row. The strip is left out because its second line is
    // empty and stays hidden from construction on.
    if (!inStrip_) secondLine_->setVisible(state != S::EQState::bypassed);
}

} // namespace tavrix
