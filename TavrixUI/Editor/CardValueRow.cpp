/*
 * Shows one adjustable value of the current preset, the preamp or the balance, as caption, small
 * track and readout. The kind is fixed at construction and selects the control functions, the
 * ranges and the widths; only the preamp row also gets an automatic button. Input on the track,
 * readout or button goes through those functions with the store, and the store's notice brings the
 * result back through refresh(). refresh() remembers what it last showed and returns early when
 * nothing the row depends on has changed.
 */
#include "TavrixUI/Editor/CardValueRow.hpp"

#include "Platform/Dispatch/Clock.hpp"
#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixUI/Common/DrawnButton.hpp"
#include "TavrixUI/Common/EQStoreBridge.hpp"
#include "TavrixUI/Common/Model/HapticPlayer.hpp"
#include "TavrixUI/Common/PaletteColors.hpp"
#include "TavrixUI/Editor/Model/BalanceControl.hpp"
#include "TavrixUI/Editor/Model/PreampControl.hpp"
#include "TavrixUI/Common/Model/StandardColors.hpp"
#include "TavrixUI/Common/PaintingKit.hpp"
#include "TavrixUI/Inspector/Model/DockBandActions.hpp"
#include "TavrixUI/Inspector/StudioPrecisionTrack.hpp"
#include "TavrixUI/Store/EQStore.hpp"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tavrix {

namespace {

namespace P = PreampControl;
namespace B = BalanceControl;

// The platform's orange, the track's hover tint.

// A line of text in one font and colour, of a fixed width when asked.
class RowText final : public QWidget {
public:
    // Font and alignment are fixed for the widget's life. Text and colour are written from
    // outside, followed by updateGeometry() when the width may change and by update().
    RowText(QFont font, Qt::Alignment align, QWidget* parent) : QWidget(parent), font_(std::move(font)), align_(align) {}
    QString text;
    PaletteColor color;
    std::function<void()> onDoubleClick;

    QSize sizeHint() const override {
        // Rounded up with 2 to spare, so a text 31.4 wide asks for 34. A fixed or minimum width
        // set on the widget takes precedence.
        return {int(std::ceil(QFontMetricsF(font_).horizontalAdvance(text))) + 2, QFontMetrics(font_).height()};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setFont(font_);
        p.setPen(toQColor(color));
        p.drawText(rect(), int(align_ | Qt::AlignVCenter), text);
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        if (onDoubleClick) onDoubleClick();
        // Accepted even without a handler, so a double click on the caption does not travel on to
        // the parent widget.
        event->accept();
    }

private:
    QFont font_;
    Qt::Alignment align_;
};

/// The automatic preamp's word on a capsule tinted blue.
ButtonLook autoLook(const ThemePalette& palette, QString text) {
    const PaletteColor tint = palette.accentBlue();
    ButtonLook l = ButtonLook::labelled(std::move(text), uiFont(9.5, QFont::DemiBold)).padded(6.5, 3);
    l.fill = tint.opacity(0.13);
    l.stroke = tint.opacity(0.3);
    l.strokeWidth = 0.7;
    l.tracedOutline = true;
    l.ink = tint;
    l.hit = ButtonHit::frame;
    return l.steady();
}

} // namespace

// Creates the children once and fills them in the closing refresh(), which uses the caption, track
// and readout and so must come last.
CardValueRow::CardValueRow(Kind kind, EQStore& store, HapticPlayer& haptics, QWidget* parent)
    : QWidget(parent), kind_(kind), store_(store), haptics_(haptics) {
    const bool preamp = kind == Kind::preamp;
    setObjectName(preamp ? "preampRow" : "balanceRow");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(preamp ? 6 : 5);
    caption_ = new RowText(uiFont(10, QFont::DemiBold), Qt::AlignLeft, this);
    row->addWidget(caption_);
    track_ = new StudioPrecisionTrack(haptics, this);
    track_->setFixedWidth(preamp ? 84 : 64);
    // The handler does not move the track or change the readout; both follow from the stored value
    // in refresh().
    track_->onChangeNormalized = [this](double n) {
        kind_ == Kind::preamp ? P::changeNormalized(store_, n) : B::changeNormalized(store_, n);
    };
    track_->onReset = [this] { kind_ == Kind::preamp ? P::reset(store_) : B::reset(store_); };
    // Captures only the store, not the row.
    track_->onDragStateChanged = [&store = store_](bool dragging) { DockBandActions::dragBracket(store, dragging); };
    track_->onScrollDelta = [this](double d, bool isPrecise, bool isFine) {
        if (kind_ == Kind::preamp)
            P::scroll(store_, d, isPrecise, isFine, haptics_, dispatch::uptime());
        else
            B::scroll(store_, d, isPrecise, isFine, haptics_, dispatch::uptime());
    };
    row->addWidget(track_);
    // The preamp readout is right-aligned in a fixed 50, so changing digits do not shift the
    // button after it. The balance readout starts at 32 and can grow with its text.
    auto* readout = new RowText(uiMonoFont(preamp ? 10 : 9.5, QFont::DemiBold), preamp ? Qt::AlignRight : Qt::AlignLeft,
                                this);
    if (preamp)
        readout->setFixedWidth(50);
    else
        readout->setMinimumWidth(32);
    // Does the same reset as the track's own, with a haptic tap first.
    readout->onDoubleClick = [this] {
        haptics_.performAlignment(dispatch::uptime());
        kind_ == Kind::preamp ? P::reset(store_) : B::reset(store_);
    };
    readout_ = readout;
    row->addWidget(readout_);
    // The balance row leaves auto_ unset, and refresh() relies on that to stop early.
    if (preamp) {
        auto_ = new DrawnButton(this);
        auto_->setFocusPolicy(Qt::TabFocus);
        auto_->setCursor(Qt::ArrowCursor);
        QObject::connect(auto_, &QAbstractButton::clicked, this, [this] { P::applyAutoPreamp(store_); });
        row->addWidget(auto_);
    }
    bridge_ = std::make_unique<EQStoreBridge>(store.notifier());
    QObject::connect(bridge_.get(), &EQStoreBridge::changed, this, [this] { refresh(); });
    refresh();
}

// Defined here, where EQStoreBridge is a complete type, as deleting bridge_ requires.
CardValueRow::~CardValueRow() = default;

// Safe to call repeatedly with the same arguments, as refresh() then finds equal inputs and
// returns.
void CardValueRow::setColorScheme(ColorScheme scheme, bool reduceTransparency) {
    scheme_ = scheme;
    reduceTransparency_ = reduceTransparency;
    refresh();
}

// The text of the last refresh() that found a change, not a fresh read of the store.
QString CardValueRow::readoutText() const { return static_cast<RowText*>(readout_)->text; }

void CardValueRow::refresh() {
    const ThemePalette pal{scheme_, store_.themeMode(), reduceTransparency_};
    const AppLanguage lang = store_.language();
    const bool preamp = kind_ == Kind::preamp;
    const double value = preamp ? store_.preset().preamp : store_.preset().effectiveBalance();
    // Holds everything the row's look depends on. Anything new that the row shows has to be added
    // here and to the comparison below, or the row would keep showing its old state.
    const RowInputs inputs{value, store_.themeMode(), lang, scheme_, reduceTransparency_};
    // Compared by bits, so a value that is not a number still counts as unchanged.
    if (shownInputs_ && std::memcmp(&shownInputs_->value, &inputs.value, sizeof value) == 0 &&
        shownInputs_->themeMode == inputs.themeMode && shownInputs_->lang == inputs.lang &&
        shownInputs_->scheme == inputs.scheme && shownInputs_->reduceTransparency == inputs.reduceTransparency)
        return;
    // Empty before the first call, so that call always fills the row. Comparing bits also makes
    // 0.0 and -0.0 differ, which costs no more than one extra update.
    shownInputs_ = inputs;
    auto* caption = static_cast<RowText*>(caption_);
    caption->text = QString::fromStdString(L10n::tr(preamp ? L10nKey::preampLabel : L10nKey::balanceLabel, lang));
    caption->color = pal.mutedInk();
    caption->updateGeometry();
    caption->update();
    const QString readoutText =
        QString::fromStdString(preamp ? P::readoutText(value) : B::readoutText(value, lang));
    StudioTrackState s;
    // Maps the value to the track's 0 to 1. The balance has its centre at 0.5, while the preamp
    // takes its centre from PreampControl.
    s.normalizedValue = preamp ? P::normalized(value) : B::normalized(value);
    s.centerNormalized = preamp ? P::centreNormalized : 0.5;
    // Reads the optional just set above, so the default mark and the centre coincide.
    s.defaultNormalized = *s.centerNormalized;
    s.tint = preamp ? pal.accentOrange() : pal.accentBlue();
    s.hoverTint = toQColor(preamp ? StandardColors::orange : StandardColors::accent);
    s.compact = true;
    s.palette = pal;
    s.accessibilityLabel = caption->text;
    // The preamp has its own accessible wording, while the balance reuses the readout. The scale
    // below is given a clamped value, so a balance of 1.3 is reported there as 1, while the
    // readout is made from the value as stored. Its last number for the balance is 4 percent of
    // the span from -1 to 1, which is 0.08.
    s.accessibilityValue = preamp ? QString::fromStdString(P::accessibilityValue(value)) : readoutText;
    if (preamp)
        s.accessibleScale = StudioTrackAccessibleScale{{std::clamp(value, P::minDB, P::maxDB), P::minDB, P::maxDB, 36 * 0.04},
                                                       [](double db) { return P::normalized(db); }};
    else
        s.accessibleScale = StudioTrackAccessibleScale{{std::clamp(value, -1.0, 1.0), -1, 1, 2 * 0.04},
                                                       [](double balance) { return B::normalized(balance); }};
    track_->setState(s);
    auto* readout = static_cast<RowText*>(readout_);
    readout->text = readoutText;
    // A value at rest is shown in muted ink: a preamp of 0.04 counts as zero here, 0.05 does not.
    const bool muted = preamp ? std::abs(value) < 0.05 : B::isCentred(value);
    readout->color = muted ? pal.mutedInk() : pal.primaryInk();
    readout->setToolTip(QString::fromStdString(
        L10n::tr(preamp ? L10nKey::preampResetTooltip : L10nKey::balanceResetTooltip, lang)));
    // The hint depends on the text, so the layout has to ask for it again.
    readout->updateGeometry();
    readout->update();
    // The balance row ends here. For the preamp row the button is restyled because its word
    // follows the language and its tint the palette.
    if (!auto_) return;
    auto* button = static_cast<DrawnButton*>(auto_);
    button->setLook(autoLook(pal, QString::fromStdString(L10n::tr(L10nKey::autoPreampButton, lang))));
    button->setToolTip(QString::fromStdString(L10n::tr(L10nKey::autoPreampTooltip, lang)));
}

} // namespace tavrix
