/*
 * Builds the legal dialog's widgets once in the constructor and gives them their texts, fonts and
 * colours in refresh(). That runs at the end of construction, on a change reported by the store's
 * bridge and on setColorScheme(), so a new language or theme takes one path to every widget. Each
 * refresh ends in fitTextArea(), which also runs on resize and chooses between showing the cards
 * whole and scrolling them. Nothing here hides or closes the dialog: the buttons and reject() only
 * call onDismiss_, and the presenter has to take the dialog down.
 */
#include "TavrixUI/About/LegalAcknowledgmentsSheet.hpp"

#include "TavrixShared/Services/AppIdentity.hpp"
#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixUI/Common/AccessibleControls.hpp"
#include "TavrixUI/Common/EQStoreBridge.hpp"
#include "TavrixUI/Common/Model/ExternalLinks.hpp"
#include "TavrixUI/Common/PaintedBox.hpp"
#include "TavrixUI/Common/PaintingKit.hpp"
#include "TavrixUI/Common/PaletteColors.hpp"
#include "TavrixUI/Common/SymbolCatalog.hpp"
#include "TavrixUI/Common/DrawnButton.hpp"
#include "TavrixUI/Common/ThemedText.hpp"
#include "TavrixUI/Store/EQStore.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <QVBoxLayout>

namespace tavrix {

namespace {

/// The symbol at the start of the header.
class HeaderSymbol final : public QWidget {
public:
    explicit HeaderSymbol(QWidget* parent) : QWidget(parent) { setFixedSize(16, 16); }
    // Set by refresh(), which first runs inside the sheet's constructor and so before the first
    // paint.
    PaletteColor color;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        SymbolCatalog::paint(p, QRectF(1, 1, 14, 14), "doc.text.fill", toQColor(color));
    }
};

} // namespace

// The store is kept by reference and read on every refresh and paint, so it must outlive the
// sheet.
LegalAcknowledgmentsSheet::LegalAcknowledgmentsSheet(EQStore& store, std::function<void()> onDismiss, QWidget* parent)
    : QDialog(parent), store_(store), onDismiss_(std::move(onDismiss)), bridge_(std::make_unique<EQStoreBridge>(store.notifier())) {
    setObjectName("legalSheet");
    setWindowModality(Qt::WindowModal);
    setFixedWidth(sheetWidth);
    // Taken before the refresh() below, so the first palette already matches the parent's scheme;
    // without a parent the sheet starts light.
    if (parent) scheme_ = colorSchemeOf(*parent);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(16, 16, 16, 16);
    root->setSpacing(12);

    auto* header = new QHBoxLayout;
    // Keep this the first widget made on the dialog: refresh() looks it up by type, and a class
    // without Q_OBJECT is matched as a plain QWidget, so the first widget child is what the search
    // returns.
    header->addWidget(new HeaderSymbol(this));
    title_ = new QLabel(this);
    header->addWidget(title_);
    header->addStretch(1);
    close_ = new DrawnButton(this);
    close_->setObjectName("legalClose");
    header->addWidget(close_);
    root->addLayout(header);

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName("legalTextArea");
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setMaximumHeight(textAreaMaxHeight);
    // The type selector keeps the rule off the cards and labels inside. With the viewport's own
    // fill off as well, the colour drawn in paintEvent() shows between the cards.
    scroll_->setStyleSheet("QScrollArea { background: transparent; }");
    scroll_->viewport()->setAutoFillBackground(false);
    auto* texts = new QWidget;
    texts->setAutoFillBackground(false);
    auto* textsLayout = new QVBoxLayout(texts);
    textsLayout->setContentsMargins(0, 0, 0, 0);
    textsLayout->setSpacing(10);
    for (int i = 0; i < 2; ++i) {
        auto* card = new PaintedBox(texts);
        auto* l = new QVBoxLayout(card);
        l->setContentsMargins(10, 10, 10, 10);
        l->setSpacing(4);
        headings_[i] = new QLabel(card);
        bodies_[i] = new QLabel(card);
        bodies_[i]->setWordWrap(true);
        l->addWidget(headings_[i]);
        l->addWidget(bodies_[i]);
        cards_[i] = card;
        textsLayout->addWidget(card);
    }
    // Takes up spare height, so the cards stay at the top at their natural size.
    textsLayout->addStretch(1);
    scroll_->setWidget(texts);
    // QScrollArea::setWidget() turns the widget's background fill on, so it has to be turned off
    // again after that call.
    texts->setAutoFillBackground(false);
    texts_ = texts;
    root->addWidget(scroll_, 1);

    auto* links = new QHBoxLayout;
    links->setSpacing(8);
    privacy_ = new DrawnButton(this);
    privacy_->setObjectName("privacyLink");
    terms_ = new DrawnButton(this);
    terms_->setObjectName("termsLink");
    links->addWidget(privacy_);
    links->addWidget(terms_);
    links->addStretch(1);
    root->addLayout(links);

    auto* footer = new QHBoxLayout;
    notice_ = new QLabel(this);
    notice_->setWordWrap(true);
    footer->addWidget(notice_, 1);
    done_ = new QPushButton(this);
    done_->setObjectName("legalDone");
    done_->setDefault(true);
    footer->addWidget(done_);
    root->addLayout(footer);

    // Calling an empty std::function throws, hence the test; without a closure the buttons do
    // nothing.
    auto dismiss = [this] {
        if (onDismiss_) onDismiss_();
    };
    QObject::connect(close_, &QAbstractButton::clicked, this, dismiss);
    QObject::connect(done_, &QAbstractButton::clicked, this, dismiss);
    QObject::connect(privacy_, &QAbstractButton::clicked, this, [] { openExternalURL(AppIdentity::privacyURL); });
    QObject::connect(terms_, &QAbstractButton::clicked, this, [] { openExternalURL(AppIdentity::termsURL); });
    QObject::connect(bridge_.get(), &EQStoreBridge::changed, this, [this] { refresh(); });
    // Must come last, because it writes to every label, button and card created above.
    refresh();
}

// Defined here, where EQStoreBridge is a complete type; the header only declares it, and
// unique_ptr needs the full type to delete it.
LegalAcknowledgmentsSheet::~LegalAcknowledgmentsSheet() = default;

void LegalAcknowledgmentsSheet::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    fitTextArea();
}

// Measures at the sheet's constant width rather than its current size, so the resize that follows
// from the heights set here gives the same answer again and settles.
void LegalAcknowledgmentsSheet::fitTextArea() {
    // The root layout's margins are 16 on each side: 492 - 32 leaves 460 for the cards.
    const int full = sheetWidth - 32;
    const int needed = texts_->layout()->heightForWidth(full);
    // A layout that cannot give a height for a width returns -1; the earlier fit is then left as
    // it is.
    if (needed <= 0) return;
    // Cards needing 200 get an area of exactly 200. The scroll bar is switched off so that it
    // cannot take width from the text and make it wrap further.
    if (needed <= textAreaMaxHeight) {
        scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        texts_->setMinimumHeight(needed);
        scroll_->setFixedHeight(needed);
        return;
    }
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Cards needing 300 at full width exceed 280, so a bar appears and narrows the text, which may
    // then wrap to more lines. Measuring again without the bar's width keeps the last lines
    // reachable.
    texts_->setMinimumHeight(texts_->layout()->heightForWidth(full - scroll_->verticalScrollBar()->sizeHint().width()));
    scroll_->setFixedHeight(textAreaMaxHeight);
}

// QDialog::reject() is deliberately not called, so Escape leaves the dialog visible until the
// presenter reacts.
void LegalAcknowledgmentsSheet::reject() {
    if (onDismiss_) onDismiss_();
}

void LegalAcknowledgmentsSheet::setColorScheme(ColorScheme scheme, bool reduceTransparency) {
    scheme_ = scheme;
    reduceTransparency_ = reduceTransparency;
    refresh();
}

// Built anew on each call from the store's current theme mode, so there is no cached palette to
// invalidate.
ThemePalette LegalAcknowledgmentsSheet::themePalette() const { return ThemePalette{scheme_, store_.themeMode(), reduceTransparency_}; }

void LegalAcknowledgmentsSheet::refresh() {
    const AppLanguage lang = store_.language();
    // A key without a translation is shown as the key itself rather than as an empty label.
    auto text = [&](const char* key) { return QString::fromStdString(L10n::trRaw(key, lang).value_or(key)); };
    const ThemePalette pal = themePalette();
    const PaletteColor strongInk = pal.adaptiveInk(0.06, 0.075, 0.105);
    setWindowTitle(text("aboutLegalTitle"));
    title_->setText(text("aboutLegalTitle"));
    styleLabel(*title_, strongInk, uiFont(14, QFont::Bold));
    findChild<HeaderSymbol*>()->color = pal.accentBlue();

    ButtonLook close;
    close.symbol = "xmark.circle.fill";
    close.symbolSize = 15;
    close.padH = close.padV = 4.5;
    close.ink = pal.mutedInk();
    close_->setLook(close);
    setAccessibleNameIfChanged(*close_, QString::fromStdString(L10n::tr(L10nKey::menuClose, lang)));

    const char* headingKeys[2] = {"aboutLegalCreditsHeader", "aboutLegalTrademarksHeader"};
    const char* bodyKeys[2] = {"aboutLegalCreditsBody", "aboutLegalTrademarkDisclaimer"};
    for (int i = 0; i < 2; ++i) {
        // The palette is captured by value because the closure runs at later paints, long after
        // this call has returned. The cast holds because the constructor puts nothing but
        // PaintedBox objects into cards_.
        static_cast<PaintedBox*>(cards_[i])->paint = [pal](QPainter& p, const QRectF& r) {
            paintCard(p, r, 9, pal.panelFill(), pal.panelStroke(), 0.8);
        };
        cards_[i]->update();
        headings_[i]->setText(text(headingKeys[i]));
        styleLabel(*headings_[i], strongInk, uiFont(11.5, QFont::Bold));
        bodies_[i]->setText(text(bodyKeys[i]));
        styleLabel(*bodies_[i], pal.mutedInk(), uiFont(10.5));
    }

    // Both links share this look and differ only in their symbol and text key.
    auto linkLook = [&](const char* symbol, const char* key) {
        ButtonLook l;
        l.symbol = symbol;
        l.symbolSize = 9.5;
        l.text = text(key);
        l.font = uiFont(10, QFont::Medium);
        l.trailingSymbol = "arrow.up.right";
        l.trailingSymbolSize = 8;
        l.padH = 8;
        l.padV = 4;
        l.ink = pal.accentBlue();
        l.fill = pal.accentBlue().opacity(0.12);
        l.minimumScale = 0.84;
        return l;
    };
    privacy_->setLook(linkLook("hand.raised", "settingsPrivacyLink"));
    terms_->setLook(linkLook("doc.plaintext", "settingsTermsLink"));

    notice_->setText(QString::fromStdString(AppIdentity::localizedCopyright(lang)));
    styleLabel(*notice_, pal.faintInk(), uiFont(9.5));
    done_->setText(text("onboardingDoneButton"));
    done_->setFont(uiFont(11, QFont::Medium));
    done_->setStyleSheet(QString("QPushButton { color: %1; background: %2; border: none; border-radius: 5px;"
                                 " padding: 3px 12px; }")
                             .arg(cssColor(pal.onAccentForeground()), cssColor(pal.accentBlue())));
    // Has to follow the new texts and fonts, since either can change the wrapped height.
    fitTextArea();
    // The dialog's own background is drawn from the palette in paintEvent(), so a theme change
    // needs this repaint too.
    update();
}

// Reads the palette at paint time. A window fill with alpha 1 is used as given, while one with
// alpha 0.8 is replaced by a near-white for a light appearance or a near-black for a dark one.
void LegalAcknowledgmentsSheet::paintEvent(QPaintEvent*) {
    QPainter p(this);
    PaletteColor fill = themePalette().windowFill();
    // A dialog has no surface of its own behind it: a clear window fill becomes the opaque form.
    if (fill.alpha < 1) fill = themePalette().isLightAppearance() ? PaletteColor{0.96, 0.965, 0.975, 1} : PaletteColor{0.11, 0.115, 0.13, 1};
    p.fillRect(rect(), toQColor(fill));
}

} // namespace tavrix
