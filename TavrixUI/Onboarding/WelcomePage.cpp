/*
 * Shows a header and three feature cards, all driven by one constant table. The constructor
 * creates empty labels and boxes and keeps them by index; refresh walks the table with the same
 * index to fill in texts, colours and painters, so it has to run before the cards show anything.
 */
#include "TavrixUI/Onboarding/WelcomePage.hpp"

#include "TavrixUI/Common/PaintedBox.hpp"
#include "TavrixUI/Common/PaintingKit.hpp"
#include "TavrixUI/Common/PaletteColors.hpp"
#include "TavrixUI/Common/SymbolCatalog.hpp"
#include "TavrixUI/Common/ThemedText.hpp"
#include "TavrixUI/Onboarding/OnboardingStyle.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tavrix {

namespace {

struct Feature {
    const char* symbol;
    // A pointer to the palette's accessor instead of a colour, so the table can stay constant
    // while refresh asks the current palette for the tint.
    PaletteColor (ThemePalette::*tint)() const;
    const char* title;
    const char* subtitle;
};

// The count of three is repeated by the loops in the constructor and in refresh, so a further
// entry needs both of them and the card array extended.
const Feature features[3] = {
    {"slider.horizontal.3", &ThemePalette::accentBlue, "onboardingFeatureEQTitle", "onboardingFeatureEQSubtitle"},
    {"speaker.wave.3.fill", &ThemePalette::accentViolet, "onboardingFeatureMixerTitle", "onboardingFeatureMixerSubtitle"},
    {"lock.shield.fill", &ThemePalette::accentGreen, "onboardingFeaturePrivacyTitle", "onboardingFeaturePrivacySubtitle"},
};

} // namespace

WelcomePage::WelcomePage(EQStore& store, QWidget* parent) : QWidget(parent), store_(store) {
    setObjectName("welcomePage");
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(14);
    header_ = new PageHeader(this);
    root->addWidget(header_);
    auto* list = new QVBoxLayout;
    list->setSpacing(9);
    for (int i = 0; i < 3; ++i) {
        auto* box = new PaintedBox(this);
        box->setObjectName(QString("featureCard%1").arg(i));
        auto* row = new QHBoxLayout(box);
        // The badge is painted and not laid out, so the left margin reserves its place: 12 inset,
        // 34 wide and a gap of 12 put the text at 58.
        row->setContentsMargins(12 + 34 + 12, 9, 12, 10);
        auto* t = new QVBoxLayout;
        t->setSpacing(2);
        auto* title = new QLabel(box);
        auto* subtitle = new QLabel(box);
        subtitle->setWordWrap(true);
        t->addWidget(title);
        t->addWidget(subtitle);
        row->addLayout(t, 1);
        cards_[i] = {box, title, subtitle};
        list->addWidget(box);
    }
    root->addLayout(list);
    // Takes up the spare height, so the cards stay together below the header.
    root->addStretch(1);
}

void WelcomePage::refresh(const ThemePalette& pal) {
    header_->set("slider.vertical.3", pal.accentBlue(), onboardingText(store_, "onboardingWelcomeTitle"), 20,
                 onboardingText(store_, "onboardingWelcomeSubtitle"), pal);
    const bool dark = !pal.isLightAppearance();
    for (int i = 0; i < 3; ++i) {
        const Feature& f = features[i];
        const PaletteColor tint = (pal.*f.tint)();
        cards_[i].title->setText(onboardingText(store_, f.title));
        styleLabel(*cards_[i].title, headingInk(pal), uiFont(12, QFont::DemiBold));
        cards_[i].subtitle->setText(onboardingText(store_, f.subtitle));
        styleLabel(*cards_[i].subtitle, pal.mutedInk(), uiFont(10.5));
        const std::string symbol = f.symbol;
        // Captures by value, since the box calls this long after refresh has returned and its
        // locals are gone.
        cards_[i].box->paint = [pal, tint, dark, symbol](QPainter& p, const QRectF& r) {
            paintCard(p, r, 11, pal.panelFill(), pal.panelStroke(), 0.85);
            const QRectF badge(12, r.center().y() - 17, 34, 34);
            paintCard(p, badge, 9, tint.opacity(dark ? 0.20 : 0.14), PaletteColor::clear(), 0);
            // Taking 9.5 off each side of the 34-wide badge leaves a symbol of 15.
            SymbolCatalog::paint(p, badge.adjusted(9.5, 9.5, -9.5, -9.5), symbol, toQColor(tint));
        };
        cards_[i].box->update();
    }
}

} // namespace tavrix
