#include "TavrixUI/Inspector/BandInspectorDock.hpp"

#include "TavrixShared/Services/L10n.hpp"
#include "TavrixUI/Common/EQStoreBridge.hpp"
#include "TavrixUI/Common/PaletteColors.hpp"
#include "TavrixUI/Inspector/DockHeaderBar.hpp"
#include "TavrixUI/Inspector/DockPainting.hpp"
#include "TavrixUI/Inspector/SelectedBandCard.hpp"
#include "TavrixUI/Store/EQStore.hpp"

#include <QBoxLayout>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVariantAnimation>

#include <cmath>

namespace tavrix {

namespace {

constexpr double promptSymbolSize = 12;
constexpr double promptSpacing = 8;

// The card shown for a preset without bands.
class EmptyBandCard final : public QWidget {
public:
    explicit EmptyBandCard(QWidget* parent) : QWidget(parent) {}
    ThemePalette palette;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QPainterPath shape = roundedPath(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12);
        p.fillPath(shape, toQColor(palette.panelFill()));
        p.strokePath(shape, QPen(toQColor(palette.panelStroke()), 0.85));
    }
};

} // namespace

BandSelectPrompt::BandSelectPrompt(EQStore& store, QWidget* parent) : QWidget(parent), store_(store) {
    setObjectName("bandSelectPrompt");
}

void BandSelectPrompt::setPalette(const ThemePalette& palette) {
    palette_ = palette;
    updateGeometry();
    update();
}

QString BandSelectPrompt::text() const {
    return QString::fromStdString(L10n::tr(L10nKey::eqInspectorSelectPrompt, store_.language()));
}

QSize BandSelectPrompt::sizeHint() const {
    const QFontMetrics metrics(uiFont(11, QFont::Medium));
    return {int(promptSymbolSize + promptSpacing) + metrics.horizontalAdvance(text()) + 2,
            std::max(int(promptSymbolSize), metrics.height())};
}

void BandSelectPrompt::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double midY = height() / 2.0;
    paintDockSymbol(p, QRectF(0, midY - promptSymbolSize / 2, promptSymbolSize, promptSymbolSize), "hand.tap",
                    toQColor(palette_.faintInk()));
    p.setFont(uiFont(11, QFont::Medium));
    p.setPen(toQColor(palette_.mutedInk()));
    p.drawText(QRectF(promptSymbolSize + promptSpacing, 0, width() - promptSymbolSize - promptSpacing, height()),
               Qt::AlignVCenter | Qt::AlignLeft, text());
}

BandInspectorDock::BandInspectorDock(EQStore& store, EQEditorLocalState& local, HapticPlayer& haptics,
                                     NumericEntryPresenter& presenter, QWidget* parent)
    : QWidget(parent), store_(store), local_(local), haptics_(haptics) {
    setObjectName("bandInspectorDock");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    header_ = new DockHeaderBar(store, [this](EQBandViewMode mode) { setViewMode(mode); }, this);
    column->addWidget(header_);

    card_ = new SelectedBandCard(store, haptics, presenter, this);
    column->addWidget(card_);

    empty_ = new EmptyBandCard(this);
    empty_->setObjectName("emptyBandCard");
    auto* emptyRow = new QHBoxLayout(empty_);
    emptyRow->setContentsMargins(14, 18, 14, 18);
    emptyRow->setSpacing(8);
    prompt_ = new BandSelectPrompt(store, empty_);
    emptyRow->addStretch(1);
    emptyRow->addWidget(prompt_);
    emptyRow->addStretch(1);
    column->addWidget(empty_);

    list_ = new QScrollArea(this);
    list_->setObjectName("bandListScroll");
    list_->setFrameShape(QFrame::NoFrame);
    list_->setWidgetResizable(true);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list_->setMinimumHeight(112);
    list_->setMaximumHeight(210);
    list_->viewport()->setAutoFillBackground(false);
    auto* rowsHost = new QWidget;
    rowsHost->setObjectName("bandListRows");
    rows_ = new QVBoxLayout(rowsHost);
    rows_->setContentsMargins(0, 2, 0, 2);
    rows_->setSpacing(6);
    rows_->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    list_->setWidget(rowsHost);
    rowsHost->setAutoFillBackground(false);
    column->addWidget(list_);

    bridge_ = std::make_unique<EQStoreBridge>(store.notifier);
    QObject::connect(bridge_.get(), &EQStoreBridge::changed, this, [this] { refresh(); });
    modeBridge_ = std::make_unique<EQStoreBridge>(local.notifier);
    QObject::connect(modeBridge_.get(), &EQStoreBridge::changed, this, [this] { refresh(); });
    refresh();
}

BandInspectorDock::~BandInspectorDock() = default;

void BandInspectorDock::setColorScheme(ColorScheme scheme, bool reduceTransparency) {
    scheme_ = scheme;
    reduceTransparency_ = reduceTransparency;
    refresh();
}

ThemePalette BandInspectorDock::palette() const { return {scheme_, store_.themeMode(), reduceTransparency_}; }

std::optional<size_t> BandInspectorDock::selectedIndex() const { return store_.selectedBandIndex(); }

void BandInspectorDock::setViewMode(EQBandViewMode mode) { local_.bandViewMode.set(mode); }

void BandInspectorDock::refresh() {
    const ThemePalette pal = palette();
    const auto& bands = store_.preset().bands;
    const std::optional<size_t> index = selectedIndex();
    header_->refresh(pal, local_.bandViewMode());
    QWidget* next;
    if (local_.bandViewMode() == EQBandViewMode::list) {
        next = list_;
    } else if (!index || *index >= bands.size()) {
        next = empty_;
    } else {
        next = card_;
        BandCardContent content;
        content.index = *index;
        content.band = bands[*index];
        content.soloed = store_.soloBandID() == content.band.id;
        content.canRemove = bands.size() > 1;
        content.palette = pal;
        content.lang = store_.language();
        card_->setContent(content);
    }
    static_cast<EmptyBandCard*>(empty_)->palette = pal;
    empty_->update();
    prompt_->setPalette(pal);

    if (next == shown_) return;
    const bool animate = shown_ != nullptr && modeSwitchSeconds > 0;
    for (QWidget* w : {static_cast<QWidget*>(card_), empty_, static_cast<QWidget*>(list_)}) w->setVisible(w == next);
    shown_ = next;
    if (!animate) return;
    // A short fade of the new content; the effect goes again afterwards, so live tracks and rows
    // do not paint through it.
    if (fadeAnimation_) fadeAnimation_->stop();
    for (QWidget* w : {static_cast<QWidget*>(card_), empty_, static_cast<QWidget*>(list_)}) w->setGraphicsEffect(nullptr);
    fade_ = new QGraphicsOpacityEffect(next);
    next->setGraphicsEffect(fade_);
    if (!fadeAnimation_) fadeAnimation_ = new QVariantAnimation(this);
    fadeAnimation_->disconnect(this);
    fadeAnimation_->setDuration(int(std::lround(modeSwitchSeconds * 1000)));
    fadeAnimation_->setEasingCurve(QEasingCurve::InOutQuad);
    fadeAnimation_->setStartValue(0.0);
    fadeAnimation_->setEndValue(1.0);
    QObject::connect(fadeAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        if (fade_) fade_->setOpacity(v.toDouble());
    });
    QObject::connect(fadeAnimation_, &QVariantAnimation::finished, this, [this, next] {
        next->setGraphicsEffect(nullptr);
        fade_ = nullptr;
    });
    fadeAnimation_->start();
}

} // namespace tavrix
