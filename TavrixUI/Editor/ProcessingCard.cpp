#include "TavrixUI/Editor/ProcessingCard.hpp"

#include "TavrixUI/Common/EQStoreBridge.hpp"
#include "TavrixUI/Common/PaletteColors.hpp"
#include "TavrixUI/Editor/Model/EQEditorDerived.hpp"
#include "TavrixUI/Editor/BassMagicChip.hpp"
#include "TavrixUI/Editor/CardValueRow.hpp"
#include "TavrixUI/Graph/PeakMeterBarView.hpp"
#include "TavrixUI/Store/EQStore.hpp"

#include <QBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace tavrix {

namespace {

class CardRule final : public QWidget {
public:
    using QWidget::QWidget;
    PaletteColor color;

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(QRectF(0, 0, width(), 1), toQColor(color)); }
};

} // namespace

ProcessingCard::ProcessingCard(EQStore& store, EQEditorLocalState& local, HapticPlayer& haptics, QWidget* parent)
    : QWidget(parent), store_(store) {
    setObjectName("processingCard");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 8, 12, 8);
    column->setSpacing(7);
    meter_ = new PeakMeterBarView(this);
    meter_->canvas()->attach(&store.telemetry);
    column->addWidget(meter_);
    divider_ = new CardRule(this);
    divider_->setFixedHeight(1);
    column->addWidget(divider_);
    controls_ = new QHBoxLayout;
    controls_->setSpacing(8);
    preamp_ = new CardValueRow(CardValueRow::Kind::preamp, store, haptics, this);
    controls_->addWidget(preamp_);
    balance_ = new CardValueRow(CardValueRow::Kind::balance, store, haptics, this);
    controls_->addWidget(balance_);
    // The wide row's rule between the preamp-and-balance group and the processing controls.
    rule_ = new CardRule(this);
    rule_->setFixedSize(1, 16);
    controls_->addWidget(rule_);
    bassMagic_ = new BassMagicChip(store, local, haptics, this);
    controls_->addWidget(bassMagic_);
    controls_->addStretch(1);
    column->addLayout(controls_);
    bridge_ = std::make_unique<EQStoreBridge>(store.notifier);
    QObject::connect(bridge_.get(), &EQStoreBridge::changed, this, [this] { refresh(); });
    refresh();
}

ProcessingCard::~ProcessingCard() = default;

ThemePalette ProcessingCard::palette() const { return {scheme_, store_.themeMode(), reduceTransparency_}; }

void ProcessingCard::setColorScheme(ColorScheme scheme, bool reduceTransparency) {
    scheme_ = scheme;
    reduceTransparency_ = reduceTransparency;
    preamp_->setColorScheme(scheme, reduceTransparency);
    balance_->setColorScheme(scheme, reduceTransparency);
    bassMagic_->setColorScheme(scheme, reduceTransparency);
    refresh();
}

// An equalizer that is off does not count as bypassed.
void ProcessingCard::refresh() {
    const bool bypassed = store_.isOn() && (store_.isBypassed() || store_.isMomentaryBypassed());
    PeakMeterStyle style;
    style.lang = store_.language();
    style.scheme = scheme_;
    style.themeMode = store_.themeMode();
    style.reduceTransparency = reduceTransparency_;
    style.bassMagicActive = isBassMagicAudible(store_);
    // Setting the meter's content restyles its labels: only when it changed.
    if (!meterStyle_ || !(*meterStyle_ == style) || meterBypassed_ != bypassed) {
        meter_->setContent(style, bypassed, true);
        meterStyle_ = style;
        meterBypassed_ = bypassed;
    }
    const ThemePalette pal = palette();
    if (painted_ && pal.scheme == painted_->scheme && pal.themeMode == painted_->themeMode &&
        pal.reduceTransparency == painted_->reduceTransparency)
        return;
    painted_ = pal;
    // The platform's separator colour, then the card's opacity for it.
    static_cast<CardRule*>(divider_)->color =
        pal.isLightAppearance() ? PaletteColor::black(0.26 * 0.34) : PaletteColor::white(0.26 * 0.18);
    divider_->update();
    static_cast<CardRule*>(rule_)->color =
        pal.isLightAppearance() ? PaletteColor::black(0.26 * 0.4) : PaletteColor::white(0.26 * 0.4);
    rule_->update();
    update();
}

void ProcessingCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ThemePalette pal = palette();
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 11, 11);
    p.fillPath(shape, toQColor(pal.panelFill()));
    p.strokePath(shape, QPen(toQColor(pal.panelStroke()), 0.85));
}

} // namespace tavrix
