/*
 * Builds the about view once in the constructor and from then on only refills it. Widgets are
 * created without most of their texts and colours; refresh() derives those from the store, the
 * language and the theme, and runs at the end of construction, on a theme change and whenever
 * either bridge signals. Clicks do not change the widgets directly: they call the store, open a
 * link, fill the clipboard or set a flag in the view model. That flag, showLegalSheet, decides
 * through syncSheet() whether the legal sheet exists.
 */
#include "TavrixUI/About/AboutView.hpp"

#include "TavrixShared/Services/AppIdentity.hpp"
#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixUI/About/LegalAcknowledgmentsSheet.hpp"
#include "TavrixUI/About/Model/AboutViewModel.hpp"
#include "TavrixUI/Common/EQStoreBridge.hpp"
#include "TavrixUI/Common/Model/ExternalLinks.hpp"
#include "TavrixUI/Common/PaintedBox.hpp"
#include "TavrixUI/Common/PaintingKit.hpp"
#include "TavrixUI/Common/PaletteColors.hpp"
#include "TavrixUI/Common/SymbolCatalog.hpp"
#include "TavrixUI/Common/DrawnButton.hpp"
#include "TavrixUI/Common/ThemedText.hpp"
#include "TavrixUI/Common/UpdateDownloadButton.hpp"
#include "TavrixUI/Store/EQStore.hpp"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

namespace tavrix {

// Takes the first source that yields a picture: the bundled icns, the bundled png, then the
// application's window icon. A file that exists but cannot be decoded gives a null image and the
// search goes on. With no value at all, the icon box draws a tile instead.
std::optional<QImage> AboutView::appIconImage() {
    for (const char* ext : {"icns", "png"}) {
        if (auto url = AppIdentity::bundledResourceURL("AppIcon", ext)) {
            QImage image(QString::fromStdString(url->string()));
            if (!image.isNull()) return image;
        }
    }
    const QIcon icon = QApplication::windowIcon();
    // 128 is twice the side of the 64-unit square the icon is drawn into, which leaves detail for
    // dense screens.
    if (!icon.isNull()) return icon.pixmap(128, 128).toImage();
    return std::nullopt;
}

// modelBridge_ listens to the notifier inside vm_, so vm_ has to be initialised before it.
AboutView::AboutView(EQStore& store, QWidget* parent)
    : ThemedRootView(store, parent), vm_(std::make_unique<AboutViewModel>()),
      storeBridge_(std::make_unique<EQStoreBridge>(store.notifier())),
      modelBridge_(std::make_unique<EQStoreBridge>(vm_->notifier)), icon_(appIconImage()) {
    setObjectName("aboutView");
    setFixedWidth(viewWidth);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(20, 16, 20, 16);
    root->setSpacing(10);
    root->setAlignment(Qt::AlignHCenter);

    auto* iconBox = new PaintedBox(this);
    iconBox->setObjectName("aboutIcon");
    iconBox->setFixedSize(80, 74);
    // The palette is fetched at each paint rather than captured, so a plain update() is enough to
    // show a new theme.
    iconBox->paint = [this](QPainter& p, const QRectF& r) {
        const ThemePalette pal = themePalette();
        if (icon_) {
            const QRectF box(r.center().x() - 32, 2, 64, 64);
            const double shadow = pal.isLightAppearance() ? 0.18 : 0.45;
            p.setPen(Qt::NoPen);
            // The soft shadow is four translucent rounded squares laid over each other, the
            // largest and faintest first. With a strength of 0.18, i = 4 grows by 8 units and has
            // an alpha of 0.01125, while i = 1 grows by 2 and has 0.045. The corner radius grows
            // by the same amount, so the outlines stay parallel.
            for (int i = 4; i >= 1; --i) {
                QColor c(0, 0, 0);
                c.setAlphaF(float(shadow / 4 * (1 - (i - 1) / 4.0)));
                p.setBrush(c);
                const double g = i * 2.0;
                p.drawRoundedRect(box.translated(0, 4).adjusted(-g, -g, g, g), 14 + g, 14 + g);
            }
            p.drawImage(box, *icon_);
        } else {
            // The tile is 56 units high and starts at 6, so its centre lies at 34, the same height
            // as the centre of the 64-unit icon that starts at 2.
            const QRectF tile(r.center().x() - 28, 2 + 4, 56, 56);
            QLinearGradient g(tile.topLeft(), tile.bottomRight());
            g.setColorAt(0, toQColor(pal.accentBlue().opacity(0.28)));
            g.setColorAt(1, toQColor(pal.accentViolet().opacity(0.16)));
            p.setBrush(g);
            p.setPen(QPen(toQColor(pal.accentBlue().opacity(0.42)), 1));
            // Moving the outline in by half a unit keeps the one-unit pen inside the tile.
            p.drawRoundedRect(tile.adjusted(0.5, 0.5, -0.5, -0.5), 15, 15);
            SymbolCatalog::paint(p, QRectF(tile.center().x() - 12, tile.center().y() - 12, 24, 24), "slider.vertical.3",
                                 toQColor(pal.accentBlue()));
        }
    };
    iconView_ = iconBox;
    root->addWidget(iconView_, 0, Qt::AlignHCenter);

    auto* names = new QVBoxLayout;
    names->setSpacing(3);
    name_ = new QLabel(QString::fromLatin1(AppIdentity::appName.data(), qsizetype(AppIdentity::appName.size())), this);
    version_ = new QLabel(this);
    version_->setObjectName("aboutVersion");
    names->addWidget(name_, 0, Qt::AlignHCenter);
    names->addWidget(version_, 0, Qt::AlignHCenter);
    root->addLayout(names);

    subtitle_ = new QLabel(this);
    subtitle_->setWordWrap(true);
    subtitle_->setAlignment(Qt::AlignHCenter);
    subtitle_->setContentsMargins(10, 0, 10, 0);
    root->addWidget(subtitle_);

    auto* badge = new PaintedBox(this);
    badge->setObjectName("offlineBadge");
    auto* badgeLayout = new QHBoxLayout(badge);
    // The left margin makes room for the painted symbol: 10 units before it, 10 for its width and
    // 5 between it and the text. It has to change together with the symbol's rectangle in the
    // paint function below.
    badgeLayout->setContentsMargins(10 + 10 + 5, 4, 10, 4);
    badgeText_ = new QLabel(badge);
    badgeLayout->addWidget(badgeText_);
    badge->paint = [this](QPainter& p, const QRectF& r) {
        const ThemePalette pal = themePalette();
        // A radius of half the height turns the card into a capsule, whatever height the label's
        // font gives it.
        paintCard(p, r, r.height() / 2, pal.accentGreen().opacity(0.13), pal.accentGreen().opacity(0.32), 0.7);
        SymbolCatalog::paint(p, QRectF(10, r.center().y() - 5, 10, 10), "lock.shield.fill", toQColor(pal.accentGreen()));
    };
    badge_ = badge;
    root->addWidget(badge_, 0, Qt::AlignHCenter);

    check_ = new DrawnButton(this);
    check_->setObjectName("checkUpdatesButton");
    root->addWidget(check_, 0, Qt::AlignHCenter);
    // This box holds two alternative ways to show a result, a wrapped text or a short text beside
    // a download button, with the copy button beneath; refresh() picks which parts are visible.
    resultBox_ = new QWidget(this);
    resultBox_->setObjectName("updateResult");
    auto* resultLayout = new QVBoxLayout(resultBox_);
    resultLayout->setContentsMargins(0, 0, 0, 0);
    resultLayout->setSpacing(6);
    result_ = new QLabel(resultBox_);
    result_->setObjectName("updateResultText");
    result_->setWordWrap(true);
    result_->setAlignment(Qt::AlignHCenter);
    resultLayout->addWidget(result_);
    auto* availableRow = new QHBoxLayout;
    availableRow->setSpacing(8);
    available_ = new QLabel(resultBox_);
    download_ = new DrawnButton(resultBox_);
    download_->setObjectName("downloadButton");
    availableRow->addStretch(1);
    availableRow->addWidget(available_);
    availableRow->addWidget(download_);
    availableRow->addStretch(1);
    resultLayout->addLayout(availableRow);
    copyCommand_ = new DrawnButton(resultBox_);
    copyCommand_->setObjectName("copyCommandButton");
    resultLayout->addWidget(copyCommand_, 0, Qt::AlignHCenter);
    root->addWidget(resultBox_);

    auto* links = new QHBoxLayout;
    links->setSpacing(8);
    legal_ = new DrawnButton(this);
    legal_->setObjectName("legalButton");
    website_ = new DrawnButton(this);
    website_->setObjectName("websiteLink");
    separator_ = new QLabel(QStringLiteral("\u2022"), this);
    support_ = new DrawnButton(this);
    support_->setObjectName("supportLink");
    links->addStretch(1);
    links->addWidget(legal_);
    links->addWidget(website_);
    links->addWidget(separator_);
    links->addWidget(support_);
    links->addStretch(1);
    root->addLayout(links);

    notice_ = new QLabel(this);
    notice_->setWordWrap(true);
    notice_->setAlignment(Qt::AlignHCenter);
    notice_->setContentsMargins(0, 4, 0, 0);
    root->addWidget(notice_);

    QObject::connect(check_, &QAbstractButton::clicked, this, [this] { store_.checkForUpdatesManual(); });
    QObject::connect(download_, &QAbstractButton::clicked, this, [this] {
        // The section is read again at the click, so the download follows the store's present
        // result and not the one last painted; without a result the click does nothing.
        const AboutUpdateSection section = AboutUpdateSection::of(store_);
        if (section.result) openUpdateDownload(section.result->isAdHocBuild, section.result->downloadURL);
    });
    QObject::connect(copyCommand_, &QAbstractButton::clicked, this, [this] { copyUpdateCommand(); });
    // The sheet is not opened here. Setting the flag lets modelBridge_ signal, and syncSheet()
    // then creates it; closing takes the same path with false.
    QObject::connect(legal_, &QAbstractButton::clicked, this, [this] { vm_->showLegalSheet.set(true); });
    QObject::connect(website_, &QAbstractButton::clicked, this, [] { openExternalURL(AppIdentity::websiteURL); });
    QObject::connect(support_, &QAbstractButton::clicked, this, [] { openExternalURL(AppIdentity::supportURL); });
    QObject::connect(storeBridge_.get(), &EQStoreBridge::changed, this, [this] { refresh(); });
    QObject::connect(modelBridge_.get(), &EQStoreBridge::changed, this, [this] {
        syncSheet();
        refresh();
    });
    // Up to here most labels and all buttons are blank; this first call gives them their texts,
    // looks and visibility.
    refresh();
}

AboutView::~AboutView() {
    // The sheet is handed the window as its host, not this view, and its close callback captures
    // this view. Deleting it here keeps that callback from running on a destroyed object.
    if (sheet_) delete sheet_.data();
}

// isVisibleTo() asks whether the label would show if resultBox_ did, so the answer is right even
// while the box or the whole window is hidden.
QLabel* AboutView::resultLabel() const { return available_->isVisibleTo(resultBox_) ? available_ : result_; }

// Passing no image switches the icon box to the drawn tile at its next paint.
void AboutView::setIconImage(std::optional<QImage> image) {
    icon_ = std::move(image);
    iconView_->update();
}

void AboutView::applyTheme(const WindowTheme& theme) {
    // The theme is stored first because refresh() works with it and syncSheet() reads it for a
    // sheet opened later; a sheet already open is updated at once.
    theme_ = theme;
    if (sheet_) sheet_->setColorScheme(theme.systemScheme(), theme.reduceTransparency);
    refresh();
}

// The wrapped labels make the height depend on the width, so the layout is asked for its height at
// the fixed width. A layout without such a dependency answers with a negative number, and its
// ordinary size hint is used.
QSize AboutView::sizeHint() const { return {viewWidth, layout()->heightForWidth(viewWidth) > 0 ? layout()->heightForWidth(viewWidth) : layout()->sizeHint().height()}; }

void AboutView::copyUpdateCommand() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(QString::fromUtf8(AppIdentity::oneLineUpdateCommand.data(), qsizetype(AppIdentity::oneLineUpdateCommand.size())));
}

// Brings the sheet into line with the flag and acts only when the two disagree, so it can run on
// every model change without opening a second sheet.
void AboutView::syncSheet() {
    const bool wanted = vm_->showLegalSheet();
    if (wanted && !sheet_) {
        QWidget* host = window();
        sheet_ = new LegalAcknowledgmentsSheet(store_, [this] { vm_->showLegalSheet.set(false); }, host);
        sheet_->setColorScheme(theme_.systemScheme(), theme_.reduceTransparency);
        sheet_->show();
    } else if (!wanted && sheet_) {
        // The request to close may come from the sheet's own event handler, so the object is only
        // hidden now and deleted later by the event loop. Clearing sheet_ at once lets the next
        // opening create a new sheet.
        sheet_->hide();
        sheet_->deleteLater();
        sheet_ = nullptr;
    }
}

// Sets everything anew from the current state and adds no widgets or connections, so it can run
// any number of times.
void AboutView::refresh() {
    const AppLanguage lang = store_.language();
    // A key without a translation is shown as the key itself instead of an empty label.
    auto text = [&](const char* key) { return QString::fromStdString(L10n::trRaw(key, lang).value_or(key)); };
    const ThemePalette pal = themePalette();
    const PaletteColor strongInk = pal.adaptiveInk(0.06, 0.075, 0.105);

    styleLabel(*name_, strongInk, uiFont(18, QFont::Bold));
    version_->setText(QString::fromStdString(aboutVersionLine(lang)));
    styleLabel(*version_, pal.mutedInk(), uiMonoFont(11, QFont::Medium));
    subtitle_->setText(text("aboutSubtitle"));
    styleLabel(*subtitle_, pal.primaryInk(), uiFont(11));
    badgeText_->setText(text("aboutOfflineBadge"));
    styleLabel(*badgeText_, pal.accentGreen(), uiFont(10, QFont::DemiBold));

    const AboutUpdateSection section = AboutUpdateSection::of(store_);
    // The check button and the result box take turns: the box shows in the result state, the
    // button in every other one.
    check_->setVisible(section.state != AboutUpdateState::result);
    resultBox_->setVisible(section.state == AboutUpdateState::result);
    ButtonLook check =
        ButtonLook::labelled("arrow.triangle.2.circlepath", 10, text("aboutCheckUpdatesButton"),
                                   uiFont(10.5, QFont::Medium))
            .padded(11, 4.5, 7)
            .raised(pal, 0.8);
    check.spinner = section.state == AboutUpdateState::checking;
    check.spinnerSize = 10;
    check.spacing = 5;
    check_->setLook(check);
    // While a check is running the button shows a spinner and takes no clicks, so it cannot start
    // a second check.
    check_->setEnabled(section.state != AboutUpdateState::checking);
    // Without a result these widgets keep their last contents.
    if (section.result) {
        const AboutUpdateResult& r = *section.result;
        const PaletteColor color = r.color == AboutResultColor::green ? pal.accentGreen()
                                   : r.color == AboutResultColor::blue ? pal.accentBlue()
                                                                       : pal.mutedInk();
        // Green and blue results are set at size 10 in semi-bold, muted ones at 9.5 in normal
        // weight.
        const bool emphasised = r.color != AboutResultColor::muted;
        const QFont font = uiFont(emphasised ? 10 : 9.5, emphasised ? QFont::DemiBold : QFont::Normal);
        // Exactly one of the two labels is visible, and the download button goes with available_.
        // Only the visible label gets the new text; the other may still hold an older one, so
        // readers should go through resultLabel().
        result_->setVisible(!r.showsDownload);
        available_->setVisible(r.showsDownload);
        download_->setVisible(r.showsDownload);
        QLabel* shown = r.showsDownload ? available_ : result_;
        shown->setText(QString::fromStdString(r.text));
        styleLabel(*shown, color, font);

        const UpdateDownloadButtonLabel label = updateDownloadButtonLabel(9.5, lang);
        download_->setLook(ButtonLook::labelled(label.text, label.font)
                               .padded(8, 2.5, 5)
                               .accented(pal, pal.accentBlue()));
        copyCommand_->setLook(ButtonLook::labelled("doc.on.doc", 9.5, text("updatesCopyCommandButton"),
                                                         uiFont(9.5, QFont::Medium))
                                  .padded(8, 2.5, 5)
                                  .onControlFill(pal, 0.75));
        // The copy button depends on its own flag and can appear with either label.
        copyCommand_->setVisible(r.showsCopyCommand);
    }

    legal_->setLook(
        ButtonLook::labelled("doc.text", 9.5, text("aboutLegalButton"), uiFont(10, QFont::Medium))
            .padded(9, 4, 7)
            .onControlFill(pal, 0.75));
    auto link = [&](const char* key) {
        ButtonLook l = ButtonLook::labelled(text(key), uiFont(10, QFont::Medium)).padded(4, 2);
        l.ink = pal.accentBlue();
        return l;
    };
    website_->setLook(link("settingsWebsiteLink"));
    support_->setLook(link("settingsSupportLink"));
    styleLabel(*separator_, pal.faintInk(), uiFont(9));
    notice_->setText(QString::fromStdString(AppIdentity::localizedCopyright(lang)));
    styleLabel(*notice_, pal.faintInk(), uiFont(9.5));
    // The icon and the badge are painted by hand from the palette, so no label style reaches them
    // and they need a repaint of their own.
    iconView_->update();
    badge_->update();
    // New texts can wrap onto a different number of lines, so the parent layout is told to ask for
    // sizeHint() again.
    updateGeometry();
    update();
}

} // namespace tavrix
