#include "TavrixUI/Inspector/NumericEditPopover.hpp"

#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixUI/Common/PaintingKit.hpp"
#include "TavrixUI/Common/EQStoreBridge.hpp"
#include "TavrixUI/Common/Model/EQEditorLocalState.hpp"
#include "TavrixUI/Common/PaletteColors.hpp"
#include "TavrixUI/Inspector/Model/NumericEntry.hpp"
#include "TavrixUI/Store/EQStore.hpp"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

#include <algorithm>

namespace tavrix {

NumericReadout::NumericReadout(EQStore& store, NumericEntryPresenter& presenter, QWidget* parent)
    : QWidget(parent), store_(store), presenter_(presenter) {
    presenter_.addHost(*this);
}

NumericReadout::~NumericReadout() { presenter_.removeHost(*this); }

QRect NumericReadout::numericAnchor() const {
    const QRectF r = valueRect();
    return QRect(mapToGlobal(r.topLeft().toPoint()), r.size().toSize());
}

void NumericReadout::mouseDoubleClickEvent(QMouseEvent* event) {
    const auto target = numericTarget();
    if (target && valueRect().contains(event->position())) {
        presenter_.begin(drawnBand(), target->field);
        event->accept();
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

NumericEditPopover::NumericEditPopover(QWidget* parent) : QFrame(parent, Qt::Popup) {
    setObjectName("numericEditPopover");
    setFrameShape(QFrame::StyledPanel);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(8);
    title_ = new QLabel(this);
    title_->setFont(uiFont(11, QFont::DemiBold));
    column->addWidget(title_);
    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    field_ = new QLineEdit(this);
    field_->setFont(uiMonoFont(12, QFont::Normal));
    field_->setFixedWidth(96);
    row->addWidget(field_);
    ok_ = new QPushButton(this);
    ok_->setDefault(true);
    row->addWidget(ok_);
    column->addLayout(row);
    QObject::connect(field_, &QLineEdit::textEdited, this, [this](const QString& t) {
        if (onTextEdited) onTextEdited(t);
    });
    QObject::connect(field_, &QLineEdit::returnPressed, this, [this] {
        if (onCommit) onCommit();
    });
    QObject::connect(ok_, &QPushButton::clicked, this, [this] {
        if (onCommit) onCommit();
    });
}

void NumericEditPopover::setTexts(const QString& title, const QString& hint, const QString& okTitle,
                                  const ThemePalette& palette, const QPalette& controls) {
    title_->setText(title);
    // The popover's own surface: an opaque raised panel in the editor's appearance, the raised fill
    // over the window's ground (where the fill is a veil of white, alone it would be white).
    QPalette surface = controls;
    const PaletteColor fill = palette.raisedFill();
    const QColor ground = controls.color(QPalette::Window);
    const auto over = [&](double c, double g) { return c * fill.alpha + g * (1 - fill.alpha); };
    const QColor raised =
        QColor::fromRgbF(float(over(fill.red, ground.redF())), float(over(fill.green, ground.greenF())),
                         float(over(fill.blue, ground.blueF())));
    surface.setColor(QPalette::Window, palette.isLightAppearance() ? QColor(Qt::white) : raised);
    surface.setColor(QPalette::WindowText, toQColor(palette.primaryInk()));
    setPalette(surface);
    // Under the popover's style sheet its children take no palette from it.
    field_->setPalette(controls);
    ok_->setPalette(controls);
    setAutoFillBackground(true);
    setStyleSheet(QString("QFrame#numericEditPopover { background: %1; border: 0.75px solid %2; border-radius: 8px; }")
                      .arg(surface.color(QPalette::Window).name(QColor::HexArgb),
                           toQColor(palette.panelStroke()).name(QColor::HexArgb)));
    QPalette pal = title_->palette();
    pal.setColor(QPalette::WindowText, toQColor(palette.mutedInk()));
    title_->setPalette(pal);
    field_->setPlaceholderText(hint);
    ok_->setText(okTitle);
}

void NumericEditPopover::setText(const QString& text) {
    if (field_->text() != text) field_->setText(text);
}

void NumericEditPopover::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        hide();
        return;
    }
    QFrame::keyPressEvent(event);
}

void NumericEditPopover::hideEvent(QHideEvent* event) {
    QFrame::hideEvent(event);
    if (!closingByStore_ && onDismiss) onDismiss();
}

NumericEntryPresenter::NumericEntryPresenter(EQStore& store, EQEditorLocalState& local, QObject* parent)
    : QObject(parent), store_(store), local_(local) {
    bridge_ = std::make_unique<EQStoreBridge>(store.notifier());
    QObject::connect(bridge_.get(), &EQStoreBridge::changed, this, [this] { refresh(); });
    localBridge_ = std::make_unique<EQStoreBridge>(local.notifier);
    QObject::connect(localBridge_.get(), &EQStoreBridge::changed, this, [this] { refresh(); });
}

void NumericEntryPresenter::begin(const EQBand& band, NumericFieldKind field) {
    NumericEntry::begin(store_, local_, band, field);
}

NumericEntryPresenter::~NumericEntryPresenter() {
    if (popover_) {
        popover_->onDismiss = nullptr;
        popover_->onCommit = nullptr;
    }
}

void NumericEntryPresenter::addHost(NumericEntryHost& host) {
    if (std::find(hosts_.begin(), hosts_.end(), &host) == hosts_.end()) hosts_.push_back(&host);
}

void NumericEntryPresenter::removeHost(const NumericEntryHost& host) {
    std::erase(hosts_, &host);
}

NumericEditPopover* NumericEntryPresenter::popover() const {
    return popover_ && popover_->isVisible() ? popover_.get() : nullptr;
}

void NumericEntryPresenter::refresh() {
    const std::optional<BandEditTarget> target = store_.activeNumericEdit();
    if (!target) {
        hide();
        return;
    }
    if (shown_ == target && popover()) {
        popover_->setText(QString::fromStdString(local_.numericEditText()));
        return;
    }
    for (NumericEntryHost* host : hosts_) {
        if (host->isShownForEntry() && host->numericTarget() == target) {
            show(*target, *host);
            return;
        }
    }
    hide();
}

void NumericEntryPresenter::show(const BandEditTarget& target, const NumericEntryHost& host) {
    hide();
    if (!popover_) {
        popover_ = std::make_unique<NumericEditPopover>();
        popover_->onTextEdited = [this](const QString& t) { local_.numericEditText.set(t.toStdString()); };
    }
    const AppLanguage lang = store_.language();
    popover_->setTexts(QString::fromStdString(NumericEntry::title(target.field, lang)),
                       QString::fromStdString(NumericEntry::hint(target.field)),
                       QString::fromStdString(L10n::tr(L10nKey::okButton, lang)), palette_,
                       host.windowPalette());
    popover_->setText(QString::fromStdString(local_.numericEditText()));
    popover_->onCommit = [this, target] { NumericEntry::commit(store_, local_, target); };
    popover_->onDismiss = [this, target] {
        shown_.reset();
        NumericEntry::dismiss(store_, target);
    };
    shown_ = target;
    const QRect anchor = host.numericAnchor();
    popover_->adjustSize();
    popover_->move(anchor.center().x() - popover_->width() / 2, anchor.bottom() + 4);
    popover_->show();
    popover_->field()->setFocus();
    popover_->field()->selectAll();
}

void NumericEntryPresenter::hide() {
    shown_.reset();
    if (!popover_ || !popover_->isVisible()) return;
    popover_->closingByStore_ = true;
    popover_->hide();
    popover_->closingByStore_ = false;
}

} // namespace tavrix
