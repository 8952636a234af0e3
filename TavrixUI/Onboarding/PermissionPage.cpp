/*
 * Builds the widget tree once and then updates it from a single derived look. The constructor
 * fixes structure, margins and signal connections; texts, colours, visibility and the paint
 * functions come from refresh, which has to run before the page has anything to show and again
 * after the store or the model changes. Clicks are handed to the model and change nothing here
 * directly. The action row has no layout: placeActions positions its widgets by hand, after each
 * refresh and whenever the page or the row is resized.
 */
#include "TavrixUI/Onboarding/PermissionPage.hpp"

#include "TavrixUI/Common/PaintedBox.hpp"
#include "TavrixUI/Common/PaintingKit.hpp"
#include "TavrixUI/Common/PaletteColors.hpp"
#include "TavrixUI/Common/SymbolCatalog.hpp"
#include "TavrixUI/Common/DrawnButton.hpp"
#include "TavrixUI/Common/ThemedText.hpp"
#include "TavrixUI/Onboarding/CalibrationCard.hpp"
#include "TavrixUI/Onboarding/HeadphoneCard.hpp"
#include "TavrixUI/Onboarding/Model/OnboardingViewModel.hpp"
#include "TavrixUI/Onboarding/OnboardingStyle.hpp"
#include "TavrixUI/Store/EQStore.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace tavrix {

namespace {

constexpr int rowSpacing = 9;
constexpr int columnSpacing = 7;

/// Places its buttons again whenever the layout gives it a new width.
class ActionRow final : public QWidget {
public:
    using QWidget::QWidget;
    // Stays empty until the page sets it, so a resize before that places nothing.
    std::function<void()> onResize;

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        if (onResize) onResize();
    }
};

} // namespace

PermissionPage::PermissionPage(EQStore& store, OnboardingViewModel& vm, std::function<void()> onOpenProfileLibrary,
                               QWidget* parent)
    : QWidget(parent), store_(store), vm_(vm) {
    setObjectName("permissionPage");
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(13);
    header_ = new PageHeader(this);
    root->addWidget(header_);

    pathCard_ = new PaintedBox(this);
    auto* path = new QVBoxLayout(pathCard_);
    path->setContentsMargins(12, 12, 12, 12);
    path->setSpacing(8);
    pathTitle_ = new QLabel(pathCard_);
    // The indent leaves room for the symbol painted in refresh: 17 less the 10.5-wide gear is a
    // gap of 6.5, and the note below gets the same gap from 16 less 9.5.
    pathTitle_->setIndent(17);
    pathDetail_ = new QLabel(pathCard_);
    pathDetail_->setWordWrap(true);
    pathNote_ = new QLabel(pathCard_);
    pathNote_->setWordWrap(true);
    pathNote_->setIndent(16);
    path->addWidget(pathTitle_);
    path->addWidget(pathDetail_);
    path->addWidget(pathNote_);
    root->addWidget(pathCard_);

    statusRow_ = new PaintedBox(this);
    statusRow_->setObjectName("statusRow");
    auto* status = new QHBoxLayout(statusRow_);
    // The left margin is the icon's inset of 12, its width of 16 and a gap of 10, so the text
    // starts at 38. The painter in refresh draws the icon box at the same 12, and the two have to
    // change together.
    status->setContentsMargins(12 + 16 + 10, 9, 12, 9);
    status->setSpacing(10);
    statusText_ = new QLabel(statusRow_);
    statusText_->setObjectName("statusText");
    statusText_->setWordWrap(true);
    status->addWidget(statusText_, 1);
    status->addSpacing(6);
    verifyAgain_ = new DrawnButton(statusRow_);
    verifyAgain_->setObjectName("verifyAgainButton");
    status->addWidget(verifyAgain_);
    root->addWidget(statusRow_);

    hint_ = new PaintedBox(this);
    hint_->setObjectName("toggleHint");
    auto* hint = new QHBoxLayout(hint_);
    hint->setContentsMargins(11 + 12 + 8, 8, 11, 8);
    hintText_ = new QLabel(hint_);
    hintText_->setWordWrap(true);
    hint->addWidget(hintText_, 1);
    root->addWidget(hint_);
    calibration_ = new CalibrationCard(store_, vm_, this);
    root->addWidget(calibration_);
    headphone_ = new HeadphoneCard(store_, std::move(onOpenProfileLibrary), this);
    root->addWidget(headphone_);

    auto* actions = new ActionRow(this);
    // Needed because the row has no layout of its own. placeActions sets the row's height, which
    // can bring another resize here; with the width unchanged the second pass finds the same
    // height, and the chain ends.
    actions->onResize = [this] { placeActions(); };
    actions_ = actions;
    actions_->setObjectName("permissionActions");
    primary_ = new DrawnButton(actions_);
    primary_->setObjectName("permissionPrimary");
    secondary_ = new DrawnButton(actions_);
    secondary_->setObjectName("permissionSecondary");
    noSettingsPane_ = new QLabel(actions_);
    noSettingsPane_->setObjectName("noSettingsPaneNote");
    noSettingsPane_->setWordWrap(true);
    root->addWidget(actions_);

    QObject::connect(primary_, &QAbstractButton::clicked, this, [this] { vm_.runPermissionPrimaryAction(); });
    QObject::connect(verifyAgain_, &QAbstractButton::clicked, this, [this] { vm_.replayVerificationChime(); });
    // No desktop here has a settings pane for the capture permission: the open-settings
    // button gives way to a note saying so.
    QObject::connect(secondary_, &QAbstractButton::clicked, this, [this] { vm_.replayVerificationChime(); });
}

// The painters set here hold copies of the palette and the derived values, so a change of theme or
// status shows only after another call.
void PermissionPage::refresh(const ThemePalette& pal) {
    palette_ = pal;
    const bool dark = !pal.isLightAppearance();
    // Everything below reads this one look, so the header, status row, cards and buttons agree
    // about the permission's state. A detected profile counts only as present or absent.
    look_ = PermissionPageLook::of(store_.audioPermissionProbeStatus(), store_.lastVerificationChimeFailedSilent(),
                                   vm_.isRecoveryMode(), vm_.isBuiltInSpeakerOutput(),
                                   vm_.detectedMacProfile().has_value());
    const PaletteColor tint = toneColor(look_.tint, pal);
    header_->set(look_.headerSymbol, tint, onboardingText(store_, look_.titleKey), 19,
                 onboardingText(store_, look_.subtitleKey), pal);

    pathTitle_->setText(onboardingText(store_, "onboardingPermissionPathTitle"));
    styleLabel(*pathTitle_, pal.mutedInk(), uiFont(10.5, QFont::Bold));
    pathDetail_->setText(onboardingText(store_, "onboardingPermissionPathDetail"));
    styleLabel(*pathDetail_, headingInk(pal), uiFont(11.5, QFont::DemiBold));
    pathNote_->setText(onboardingText(store_, "onboardingPermissionLocalNote"));
    styleLabel(*pathNote_, pal.mutedInk(), uiFont(10.5));
    // The path leads through a settings pane that, as the note in the actions says, this
    // desktop does not have.
    for (QLabel* path : {pathTitle_, pathDetail_})
        path->setVisible(noSettingsPane_->isHidden());
    // Captures the page because the symbols follow the labels' geometry at paint time, which the
    // layout may change after this refresh. For a title centred at 20, the 10.5-high gear starts
    // at 14.75.
    pathCard_->paint = [this, pal](QPainter& p, const QRectF& r) {
        paintCard(p, r, 11, pal.panelFill(), pal.panelStroke(), 0.85);
        const QRect t = pathTitle_->geometry();
        if (!pathTitle_->isHidden())
            SymbolCatalog::paint(p, QRectF(t.left(), t.center().y() - 5.25, 10.5, 10.5), "gearshape.fill",
                                 toQColor(pal.accentBlue()));
        const QRect n = pathNote_->geometry();
        SymbolCatalog::paint(p, QRectF(n.left(), n.top() + 2, 9.5, 9.5), "lock.fill", toQColor(pal.accentGreen()));
    };

    statusText_->setText(onboardingText(store_, look_.statusTextKey));
    styleLabel(*statusText_, look_.statusTextGreen ? pal.accentGreen() : pal.primaryInk(), uiFont(11, QFont::DemiBold));
    const PermissionStatusIcon icon = look_.statusIcon;
    statusRow_->paint = [pal, tint, dark, icon](QPainter& p, const QRectF& r) {
        paintCard(p, r, 10, tint.opacity(dark ? 0.13 : 0.10), tint.opacity(0.38), 0.9);
        // Centred on the row's height, so it stays in the middle when the text wraps: in a row 40
        // high the box runs from 12 to 28.
        const QRectF box(12, r.center().y() - 8, 16, 16);
        switch (icon) {
        case PermissionStatusIcon::dot:
            p.setPen(Qt::NoPen);
            p.setBrush(toQColor(pal.accentBlue().opacity(0.75)));
            p.drawEllipse(box.center(), 4, 4);
            break;
        case PermissionStatusIcon::spinner: {
            QPen pen(toQColor(pal.mutedInk()), 2);
            pen.setCapStyle(Qt::RoundCap);
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three
            // o'clock, so this starts at the top and leaves the upper right quarter open. The
            // inset of 2 keeps the 2-wide stroke inside the box.
            p.drawArc(box.adjusted(2, 2, -2, -2), 90 * 16, 270 * 16);
            break;
        }
        case PermissionStatusIcon::checkmark:
            SymbolCatalog::paint(p, box, "checkmark.circle.fill", toQColor(pal.accentGreen()));
            break;
        case PermissionStatusIcon::triangle:
            SymbolCatalog::paint(p, box.adjusted(1, 1, -1, -1), "exclamationmark.triangle.fill",
                                 toQColor(pal.accentOrange()));
            break;
        case PermissionStatusIcon::exclamationCircle:
            SymbolCatalog::paint(p, box.adjusted(1, 1, -1, -1), "exclamationmark.circle.fill",
                                 toQColor(pal.accentOrange()));
            break;
        }
    };
    ButtonLook again =
        ButtonLook::labelled("arrow.clockwise", 11, {}, {}).padded(6.5, 6.5).raised(pal, 0.7);
    again.ink = pal.mutedInk();
    verifyAgain_->setLook(again);
    verifyAgain_->setToolTip(onboardingText(store_, "onboardingVerifyAgainTooltip"));
    verifyAgain_->setEnabled(look_.primaryEnabled);

    hint_->setVisible(look_.showsToggleHint);
    hintText_->setText(onboardingText(store_, "onboardingToggleOffOnHint"));
    styleLabel(*hintText_, pal.primaryInk(), uiFont(10.5, QFont::Medium));
    hint_->paint = [pal](QPainter& p, const QRectF& r) {
        paintCard(p, r, 9, pal.warningFill(), pal.warningStroke(), 0.8);
        SymbolCatalog::paint(p, QRectF(11, 9, 12, 12), "arrow.triangle.2.circlepath.circle.fill",
                             toQColor(pal.accentOrange()));
    };
    calibration_->setVisible(look_.card == OnboardingCard::calibration);
    headphone_->setVisible(look_.card == OnboardingCard::headphone);
    // Only the chosen card is refreshed. The other keeps its old content while hidden and is
    // brought up to date by the same call that shows it.
    if (look_.card == OnboardingCard::calibration) calibration_->refresh(pal);
    if (look_.card == OnboardingCard::headphone) headphone_->refresh(pal);

    ButtonLook primary =
        ButtonLook::labelled(look_.primarySymbol, 12, onboardingText(store_, look_.primaryTextKey),
                                   uiFont(11.5, QFont::DemiBold))
            .padded(13, 7.5, 9);
    primary.spacing = 6;
    primary.strokeWidth = 0.8;
    primary.minimumScale = 0.88;
    if (look_.primaryFill == OnboardingTone::raised)
        primary.raised(pal, 0.8);
    else
        primary.accented(pal, toneColor(look_.primaryFill, pal));
    primary_->setLook(primary);
    primary_->setEnabled(look_.primaryEnabled);

    const bool testVerify = look_.secondary == PermissionSecondaryButton::testAndVerify;
    ButtonLook secondary =
        ButtonLook::labelled(testVerify ? "waveform.circle.fill" : "arrow.up.forward.app",
                                   testVerify ? 11 : 10.5,
                                   onboardingText(store_, testVerify ? "onboardingTestVerifyButton"
                                                                     : "onboardingOpenSettingsButton"),
                                   uiFont(11, testVerify ? QFont::DemiBold : QFont::Medium))
            .padded(testVerify ? 11 : 10, 7.5, 9)
            .raised(pal, 0.8);
    secondary.spacing = 5;
    secondary.minimumScale = 0.88;
    secondary_->setLook(secondary);
    // The primary button gives way when its action would be to open settings, and placeActions
    // then starts with the note. With another action the button stays and the note follows it.
    const bool primaryOpensSettings = look_.primaryAction == PermissionPrimaryAction::openSettings;
    primary_->setVisible(!primaryOpensSettings);
    secondary_->setVisible(testVerify);
    noSettingsPane_->setText(onboardingText(store_, "onboardingNoCaptureSettingsPane"));
    styleLabel(*noSettingsPane_, pal.mutedInk(), uiFont(11, QFont::Medium));
    // Comes after the changes above because it measures: the looks, the note's text and font and
    // the buttons' visibility have to be set before the sizes are right.
    placeActions();
    update();
}

// Puts two widgets side by side if both fit at full width, and otherwise one above the other, then
// fixes the row's height so the page's layout leaves room for them. The pair is the primary button
// and the note, or the note and the secondary button.
void PermissionPage::placeActions() {
    // The note stands where the open-settings button would: first, or after the other button.
    QWidget* first = primary_->isVisibleTo(this) ? static_cast<QWidget*>(primary_) : noSettingsPane_;
    // The choice of the first widget uses isVisibleTo, which ignores whether the page itself is on
    // screen, so the placing is also right while the page is hidden.
    QWidget* second = first == noSettingsPane_ ? static_cast<QWidget*>(secondary_) : noSettingsPane_;
    // As long as the row has no width, the page's own stands in for it.
    const int width = actions_->width() > 0 ? actions_->width() : this->width();
    // A button keeps its size; the note takes its one line's width, wrapping when short of room.
    auto sizeIn = [this](QWidget* w, int room) {
        if (w != noSettingsPane_) return QSize(std::min(w->sizeHint().width(), room), w->sizeHint().height());
        const QLabel& note = *noSettingsPane_;
        const int line = note.fontMetrics().horizontalAdvance(note.text()) + note.contentsMargins().left() +
                         note.contentsMargins().right() + 1;
        const int width = std::max(1, std::min(line, room));
        return QSize(width, note.heightForWidth(width));
    };
    const QSize p = sizeIn(first, width);
    // The huge room stands for no limit, so this is the second widget's size without wrapping or
    // narrowing.
    const QSize natural = sizeIn(second, 1 << 20);
    // In a row 400 wide, a 150-wide button and a 220-wide note need 150 + 9 + 220 = 379 and share
    // a line; a 250-wide note makes it 409, so it moves below.
    actionsInRow_ = p.width() + rowSpacing + natural.width() <= width;
    if (actionsInRow_) {
        // The taller widget sets the height and the other is centred on it: beside a 32-high
        // button, an 18-high note starts at 7.
        const int h = std::max(p.height(), natural.height());
        first->setGeometry(0, (h - p.height()) / 2, p.width(), p.height());
        second->setGeometry(p.width() + rowSpacing, (h - natural.height()) / 2, natural.width(), natural.height());
        actions_->setFixedHeight(h);
    } else {
        // Measured again with the real width, since the note may now wrap and need more height
        // than its single line.
        const QSize s = sizeIn(second, width);
        first->setGeometry(0, 0, p.width(), p.height());
        second->setGeometry(0, p.height() + columnSpacing, s.width(), s.height());
        actions_->setFixedHeight(p.height() + columnSpacing + s.height());
    }
}

void PermissionPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeActions();
}

} // namespace tavrix
