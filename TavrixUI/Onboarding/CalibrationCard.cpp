/*
 * Lets the user compare the sound before and after calibration and try a bass preview. The
 * constructor builds the widgets once and leaves their texts and looks to refresh, which reads
 * them anew from the store and the view model. Clicks only change the view model, so a chip lights
 * up when refresh next runs, not in the click handler. paintEvent draws the card's tint and the
 * hint's symbol with the palette refresh kept, so it depends on that call for its colours.
 */
#include "TavrixUI/Onboarding/CalibrationCard.hpp"

#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixUI/Common/AccessibleControls.hpp"
#include "TavrixUI/Common/Model/ReferenceProfileSymbol.hpp"
#include "TavrixUI/Common/PaintedBox.hpp"
#include "TavrixUI/Common/PaintingKit.hpp"
#include "TavrixUI/Common/PaletteColors.hpp"
#include "TavrixUI/Common/SymbolCatalog.hpp"
#include "TavrixUI/Common/DrawnButton.hpp"
#include "TavrixUI/Common/ThemedText.hpp"
#include "TavrixUI/Onboarding/Model/OnboardingViewModel.hpp"
#include "TavrixUI/Onboarding/OnboardingStyle.hpp"
#include "TavrixUI/Store/EQStore.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

namespace tavrix {

CalibrationCard::CalibrationCard(EQStore& store, OnboardingViewModel& vm, QWidget* parent)
    : PermissionCard(store, parent), vm_(vm) {
    setObjectName("calibrationCard");
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(textInset, 9, tileInset, 9);
    root->setSpacing(8);
    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    // Unlike note_, title_ is not created here, so it must exist before this body runs.
    title_->setWordWrap(true);
    note_ = new QLabel(this);
    note_->setWordWrap(true);
    texts->addWidget(title_);
    texts->addWidget(note_);
    // The stretch of 1 gives the texts the spare width, while the switch keeps its own size at the
    // top even when the title wraps.
    header->addLayout(texts, 1);
    header->addSpacing(6);
    auto* sw = new PaintedBox(this);
    sw->setObjectName("beforeAfterSwitch");
    auto* swLayout = new QHBoxLayout(sw);
    swLayout->setContentsMargins(3, 3, 3, 3);
    swLayout->setSpacing(2);
    before_ = new DrawnButton(sw);
    before_->setObjectName("beforeChip");
    after_ = new DrawnButton(sw);
    after_->setObjectName("afterChip");
    swLayout->addWidget(before_);
    swLayout->addWidget(after_);
    switch_ = sw;
    header->addWidget(switch_, 0, Qt::AlignTop);
    root->addLayout(header);
    auto* controls = new QHBoxLayout;
    controls->setSpacing(8);
    // The negative left margin cancels part of the root's textInset, so this row starts tileSize +
    // tileGap further left than the title and note.
    controls->setContentsMargins(-tileSize - tileGap, 0, 0, 0);
    hint_ = new QLabel(this);
    hint_->setWordWrap(true);
    // The 15 on the left keeps the text clear of the symbol paintEvent draws there: it is 9.5
    // wide, which leaves a gap of 5.5.
    hint_->setContentsMargins(15, 0, 0, 0);
    controls->addWidget(hint_, 1);
    controls->addSpacing(4);
    bass_ = new DrawnButton(this);
    bass_->setObjectName("bassChip");
    bass_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    controls->addWidget(bass_);
    root->addLayout(controls);

    // The two chips set a fixed state, so clicking the lit one again asks for the same preview.
    // The bass chip toggles instead.
    QObject::connect(before_, &QAbstractButton::clicked, this, [this] { vm_.setCalibrationPreview(false); });
    QObject::connect(after_, &QAbstractButton::clicked, this, [this] { vm_.setCalibrationPreview(true); });
    QObject::connect(bass_, &QAbstractButton::clicked, this, [this] { vm_.toggleBassMagicPreview(); });
}

void CalibrationCard::refresh(const ThemePalette& pal) {
    palette_ = pal;
    const AppLanguage lang = store_.language();
    const bool dark = !pal.isLightAppearance();
    // With no detected profile the icon and title text stay as they were; the styling below still
    // follows the new palette.
    if (const auto& profile = vm_.detectedMacProfile()) {
        icon_ = categorySymbol(profile->category);
        title_->setText(QString::fromStdString(formatLocalized(
            L10nKey::onboardingCalibrationTitle, lang, L10n::localizedProfileName(profile->id, profile->model, lang))));
    }
    styleLabel(*title_, headingInk(pal), uiFont(11, QFont::Bold));
    note_->setText(onboardingText(store_, "onboardingCalibrationNote"));
    styleLabel(*note_, pal.mutedInk(), uiFont(9.5));

    const bool afterLit = vm_.isCalibrationPreviewActive();
    // An unlit chip gets only muted ink. Lit, the after chip takes the blue accent and the before
    // chip a neutral fill that is white in dark mode and near black in light mode, so the two lit
    // states differ at a glance.
    auto chip = [&](const char* key, bool lit, bool isAfter) {
        ButtonLook l =
            ButtonLook::labelled(onboardingText(store_, key), uiFont(9.5, QFont::DemiBold))
                .padded(7.5, 3.5);
        if (!lit) {
            l.ink = pal.mutedInk();
        } else if (isAfter) {
            l.accented(pal, pal.accentBlue());
        } else {
            l.ink = pal.onHighlightInk();
            l.fill = dark ? PaletteColor::white() : PaletteColor{0.10, 0.12, 0.17, 1};
        }
        return l;
    };
    // Both chips derive from the one afterLit flag, so exactly one is lit, and the accessible
    // toggle states match what is drawn.
    before_->setLook(chip("onboardingCalibrationPreviewBefore", !afterLit, false));
    after_->setLook(chip("onboardingCalibrationPreviewAfter", afterLit, true));
    setAccessibleToggleState(*before_, !afterLit);
    setAccessibleToggleState(*after_, afterLit);
    // The cast holds because the constructor stores a PaintedBox in switch_. The palette is
    // captured by copy, since the box paints after refresh has returned and the reference may be
    // gone.
    static_cast<PaintedBox*>(switch_)->paint = [pal](QPainter& p, const QRectF& r) {
        paintCard(p, r, r.height() / 2, pal.controlFill(), pal.controlStroke(), 0.75);
    };

    hint_->setText(onboardingText(store_, "onboardingCalibrationAudioHint"));
    styleLabel(*hint_, pal.mutedInk(), uiFont(9.5, QFont::Medium));

    // The bass chip lights only while the after preview is on. If bass is active but the before
    // sound is chosen, it shows the raised look and reports itself as off.
    const bool bassLit = afterLit && vm_.isBassMagicPreviewActive();
    ButtonLook bass = ButtonLook::labelled(bassLit ? "sparkles" : "waveform.badge.plus", 9,
                                                       onboardingText(store_, "bassMagicLabel") + " 35%",
                                                       uiFont(9.5, QFont::DemiBold))
                                .padded(8, 3.5);
    if (bassLit) {
        bass.ink = PaletteColor::white();
        bass.fill = {0.48, 0.22, 0.86, 1};
        bass.fillEnd = PaletteColor{0.10, 0.46, 0.86, 1};
        bass.stroke = pal.accentViolet().opacity(0.6);
        bass.strokeWidth = 0.75;
    } else {
        bass.raised(pal, 0.75);
    }
    bass_->setLook(bass);
    setAccessibleToggleState(*bass_, bassLit);
    bass_->setToolTip(onboardingText(store_, "bassMagicTooltip"));
    // The child widgets take their own changes above; this repaints the card itself, whose tint
    // and symbol come from palette_.
    update();
}

void CalibrationCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = !palette_.isLightAppearance();
    paintTintedCard(p, palette_.accentBlue(), dark ? 0.10 : 0.08, 9);
    // The listening hint's note symbol before its text.
    const QRect h = hint_->geometry();
    SymbolCatalog::paint(p, QRectF(h.left(), h.top() + 2, 9.5, 9.5), "music.note", toQColor(palette_.mutedInk()));
}

} // namespace tavrix
