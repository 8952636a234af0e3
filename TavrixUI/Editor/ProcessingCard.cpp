#include "TavrixUI/Editor/ProcessingCard.hpp"

#include "TavrixUI/Common/DrawnButton.hpp"
#include "TavrixUI/Common/EQStoreBridge.hpp"
#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixUI/Common/PaletteColors.hpp"
#include "TavrixUI/Common/PaintingKit.hpp"
#include "TavrixUI/Common/SymbolCatalog.hpp"
#include "TavrixUI/Editor/Model/EQEditorDerived.hpp"
#include "TavrixUI/Editor/AcousticTestBenchControlView.hpp"
#include "TavrixUI/Editor/BassMagicChip.hpp"
#include "TavrixUI/Editor/CardValueRow.hpp"
#include "TavrixUI/Editor/ProcessingChips.hpp"
#include "TavrixUI/Graph/PeakMeterBarView.hpp"
#include "TavrixUI/Store/EQStore.hpp"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <vector>

namespace tavrix {

namespace {

class CardRule final : public QWidget {
public:
    using QWidget::QWidget;
    PaletteColor color;

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(QRectF(0, 0, width(), 1), toQColor(color)); }
};

// The Quick EQ offsets as a chip that resets them all: the offsets between the sliders' symbol and
// the reset mark.
ButtonLook quickEQLook(const ThemePalette& palette, const QString& text) {
    ButtonLook l =
        ButtonLook::labelled("slider.horizontal.below.rectangle", 9, text, uiMonoFont(9.5, QFont::DemiBold))
            .padded(7, 3.5);
    l.trailingSymbol = "xmark.circle.fill";
    l.trailingSymbolSize = 9;
    l.spacing = 3.5;
    l.ink = palette.accentBlue();
    l.fill = palette.accentBlue().opacity(0.14);
    l.stroke = palette.accentBlue().opacity(0.3);
    l.strokeWidth = 0.7;
    l.tracedOutline = true;
    l.spread = true;
    l.hit = ButtonHit::frame;
    return l.steady();
}

// The controls under the card's divider: one row when the wide arrangement fits, else two
// (the preamp and balance with the Quick EQ chip, then the processing controls). The same
// widgets move between the arrangements; none is made again.
class CardControls final : public QWidget {
public:
    using QWidget::QWidget;
    std::vector<QWidget*> group;      // preamp, balance
    QWidget* rule = nullptr;
    std::vector<QWidget*> processing; // Vura Variz and the chips that follow it
    QWidget* quickEQ = nullptr;
    QWidget* testBench = nullptr;

    static constexpr int rowHeight = 22;

    int wideWidth() const {
        int w = 0;
        for (QWidget* g : group) w += g->sizeHint().width() + 8;
        w += 1 + 8;
        for (QWidget* p : processing) w += p->sizeHint().width() + 8;
        w += 2;
        if (quickEQ && !quickEQ->isHidden()) w += 8 + quickEQ->sizeHint().width();
        if (testBench) w += 8 + testBench->sizeHint().width();
        return w;
    }
    bool isWide() const { return width() >= wideWidth(); }
    QSize sizeHint() const override { return {wideWidth(), rowHeight}; }
    QSize minimumSizeHint() const override { return {0, rowHeight}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override { return w >= wideWidth() ? rowHeight : 2 * rowHeight + 6; }
    void place() {
        const bool wide = isWide();
        rule->setVisible(wide);
        auto put = [](QWidget* w, int x, int y) {
            const QSize s = w->sizeHint();
            w->setGeometry(x, y + (rowHeight - s.height()) / 2, s.width(), s.height());
            return x + s.width();
        };
        int x = 0;
        for (QWidget* g : group) x = put(g, x, 0) + 8;
        int y = 0;
        if (wide) {
            rule->setGeometry(x, (rowHeight - 16) / 2, 1, 16);
            x += 1 + 8;
        } else {
            if (quickEQ && !quickEQ->isHidden()) put(quickEQ, width() - quickEQ->sizeHint().width(), 0);
            y = rowHeight + 6;
            x = 0;
        }
        for (QWidget* p : processing) x = put(p, x, y) + (wide ? 8 : 6);
        int right = width();
        if (testBench) right = put(testBench, right - testBench->sizeHint().width(), y) - testBench->sizeHint().width() - 8;
        if (wide && quickEQ && !quickEQ->isHidden()) put(quickEQ, right - quickEQ->sizeHint().width(), 0);
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        place();
    }
    // A control whose size changed asks for a layout here (the row has no layout of its own),
    // whichever of them refreshed it: Vura Variz refreshes itself.
    bool event(QEvent* event) override {
        if (event->type() == QEvent::LayoutRequest) {
            place();
            updateGeometry();
        }
        return QWidget::event(event);
    }
};

} // namespace

ProcessingCard::ProcessingCard(EQStore& store, EQEditorLocalState& local, HapticPlayer& haptics, QWidget* parent)
    : QWidget(parent), store_(store) {
    setObjectName("processingCard");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 8, 12, 8);
    column->setSpacing(7);
    meter_ = new PeakMeterBarView(this);
    meter_->canvas()->attach(&store.telemetry());
    column->addWidget(meter_);
    divider_ = new CardRule(this);
    divider_->setFixedHeight(1);
    column->addWidget(divider_);
    auto* controls = new CardControls(this);
    controls_ = controls;
    preamp_ = new CardValueRow(CardValueRow::Kind::preamp, store, haptics, controls);
    balance_ = new CardValueRow(CardValueRow::Kind::balance, store, haptics, controls);
    // The wide row's rule between the preamp-and-balance group and the processing controls.
    rule_ = new CardRule(controls);
    bassMagic_ = new BassMagicChip(store, local, haptics, controls);
    auto* quick = new DrawnButton(controls);
    quick->unsetCursor();
    QObject::connect(quick, &QAbstractButton::clicked, this, [this] { store_.resetAllQuickEQ(); });
    quickEQ_ = quick;
    controls->group = {preamp_, balance_};
    controls->rule = rule_;
    crossfeed_ = new CrossfeedPill(store, controls);
    loudness_ = new LoudnessControl(store, controls);
    limiter_ = new LimiterChip(store, controls);
    controls->processing = {bassMagic_, crossfeed_, loudness_, limiter_};
    controls->quickEQ = quickEQ_;
    column->addWidget(controls_);
    bridge_ = std::make_unique<EQStoreBridge>(store.notifier());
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
    if (testBench_) testBench_->setColorScheme(scheme, reduceTransparency);
    refresh();
}

void ProcessingCard::setTestBench(std::shared_ptr<AcousticTestBenchPlayer> player) {
    auto* controls = static_cast<CardControls*>(controls_);
    delete testBench_;
    testBench_ = new AcousticTestBenchControlView(store_, std::move(player), controls);
    testBench_->setColorScheme(scheme_, reduceTransparency_);
    QObject::connect(testBench_, &AcousticTestBenchControlView::sizeHintChanged, this, [controls] {
        controls->place();
        controls->updateGeometry();
    });
    controls->testBench = testBench_;
    testBench_->show();
    controls->place();
    controls->updateGeometry();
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
    crossfeed_->refresh(pal);
    loudness_->refresh(pal);
    limiter_->refresh(pal);
    // The chips' widths are their texts measured in their fixed font: a step that keeps the
    // texts keeps the widths, and measuring them is most of what a step would do here.
    const ChipTexts texts{crossfeed_->text(), loudness_->chip()->look().text, loudness_->chip()->look().trailingDot.has_value(),
                          limiter_->chip()->look().text, store_.language()};
    if (texts != chipTexts_) {
        chipTexts_ = texts;
        static_cast<CardControls*>(controls_)->place();
        controls_->updateGeometry();
    }
    auto* quick = static_cast<DrawnButton*>(quickEQ_);
    const bool showQuick = isQuickEQChipShown(store_.quickEQOffset());
    const QString quickText = QString::fromStdString(
        formatLocalized(L10nKey::quickEQActivePill, store_.language(), quickEQOffsetsText(store_.quickEQOffset())));
    if (quick->isHidden() == showQuick || quick->text() != quickText || !painted_ || painted_->themeMode != pal.themeMode) {
        quick->setVisible(showQuick);
        quick->setLook(quickEQLook(pal, quickText));
        quick->setToolTip(QString::fromStdString(L10n::tr(L10nKey::quickEQNonDestructiveHint, store_.language()) + " \u2014 " +
                                                 L10n::tr(L10nKey::quickEQResetAll, store_.language())));
        static_cast<CardControls*>(controls_)->place();
        controls_->updateGeometry();
    }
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

bool ProcessingCard::isWideLayout() const { return static_cast<CardControls*>(controls_)->isWide(); }

int ProcessingCard::wideLayoutWidth() const { return static_cast<CardControls*>(controls_)->wideWidth(); }

bool ProcessingCard::liesInFillOnlyArea(const QRegion& region) const {
    const QRect tall = rect().adjusted(12, 2, -12, -2), wide = rect().adjusted(2, 12, -2, -12);
    // A live meter's damage lies inside one of the two rectangles; only a rarer repaint spans both.
    if (std::all_of(region.begin(), region.end(), [&](const QRect& r) { return tall.contains(r) || wide.contains(r); }))
        return true;
    return region.subtracted(QRegion(wide) | tall).isEmpty();
}

void ProcessingCard::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    const ThemePalette pal = palette();
    // Away from its border and round corners the card is its fill alone, as under a live meter:
    // filled rows give the pixels the shape's fill gives there, without rasterizing the shape.
    if (liesInFillOnlyArea(event->region())) {
        for (const QRect& r : event->region()) p.fillRect(r, toQColor(pal.panelFill()));
        return;
    }
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 11, 11);
    p.fillPath(shape, toQColor(pal.panelFill()));
    p.strokePath(shape, QPen(toQColor(pal.panelStroke()), 0.85));
}

} // namespace tavrix
