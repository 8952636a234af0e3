/*
 * Shows a diagnostics report as a fixed column of label and value rows, with a warning box and a
 * permission banner set between them. The constructor creates all the widgets once, and refresh()
 * then fills them from the view model's report, the store and the given palette. Later updates
 * change text, colour and visibility and never rebuild the layout, so the row order of the content
 * has to match the positions fixed here.
 */
#include "TavrixUI/Diagnostics/DiagnosticsReportPanel.hpp"

#include "TavrixUI/Common/AccessibleControls.hpp"
#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixUI/Common/Model/HUDToastContent.hpp"
#include "TavrixUI/Common/PaintingKit.hpp"
#include "TavrixUI/Common/PaletteColors.hpp"
#include "TavrixUI/Common/SilentTapPermissionBanner.hpp"
#include "TavrixUI/Common/SymbolCatalog.hpp"
#include "TavrixUI/Common/ThemedText.hpp"
#include "TavrixUI/Diagnostics/Model/DiagnosticsViewModel.hpp"
#include "TavrixUI/Store/EQStore.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace tavrix {

namespace {

// The number of label and value pairs created. Content rows beyond it are not shown, so it has to
// grow with the report.
constexpr size_t rowCount = 21;
// This position and the next count rows from one: the warning follows the fifth row, the banner
// the fifteenth.
constexpr size_t warningAfterRow = 5;
constexpr size_t bannerAfterRow = 15;

/// The warning box: a triangle and the text on the warning fill.
class OverloadCapWarning final : public QWidget {
public:
    explicit OverloadCapWarning(QWidget* parent) : QWidget(parent) {
        auto* layout = new QHBoxLayout(this);
        // The left margin keeps the text clear of the painted triangle: 8 before it, 10.5 for its
        // width and 6 after it. The sum of 24.5 becomes 24, as margins are whole pixels.
        layout->setContentsMargins(8 + 10.5 + 6, 4, 8, 4);
        text = new QLabel(this);
        text->setWordWrap(true);
        layout->addWidget(text, 1);
    }
    // Read by paintEvent(), so it has to be set before the repaint that should show it.
    ThemePalette palette;
    QLabel* text;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paintCard(p, QRectF(rect()), 7, palette.warningFill(), palette.warningStroke(), 0.8);
        // Centred vertically by taking off half the icon's 10.5: a box 30 high puts its top at 15
        // - 5.25 = 9.75.
        SymbolCatalog::paint(p, QRectF(8, height() / 2.0 - 5.25, 10.5, 10.5), "exclamationmark.triangle.fill",
                             toQColor(palette.accentOrange()));
    }
};

} // namespace

PaletteColor diagnosticsValueColor(DiagnosticsValueColor color, const ThemePalette& palette) {
    switch (color) {
    case DiagnosticsValueColor::primary: return palette.primaryInk();
    case DiagnosticsValueColor::red: return StandardColors::red;
    case DiagnosticsValueColor::orange: return palette.accentOrange();
    case DiagnosticsValueColor::green: return palette.accentGreen();
    case DiagnosticsValueColor::violet: return palette.accentViolet();
    case DiagnosticsValueColor::blue: return palette.accentBlue();
    }
    // Reached only by a value outside the enumerators, which then gets the ordinary text colour.
    return palette.primaryInk();
}

DiagnosticsReportPanel::DiagnosticsReportPanel(EQStore& store, DiagnosticsViewModel& vm, QWidget* parent)
    : QWidget(parent), store_(store), vm_(vm) {
    setObjectName("diagnosticsReportPanel");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(6);
    for (size_t i = 0; i < rowCount; ++i) {
        auto* row = new QWidget(this);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(10);
        auto* label = new QLabel(row);
        label->setWordWrap(true);
        // The narrow range of label widths keeps the values roughly aligned, though each row has a
        // layout of its own.
        label->setMinimumWidth(138);
        label->setMaximumWidth(162);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        auto* value = new QLabel(row);
        // Names count from one, so the value of row index 0 is diagValue1.
        value->setObjectName(QString("diagValue%1").arg(i + 1));
        value->setWordWrap(true);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        value->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        value->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
        h->addWidget(label, 0, Qt::AlignTop);
        h->addWidget(value, 1, Qt::AlignTop);
        // Both lists grow together, so one index finds a row's label and its value.
        labels_.push_back(label);
        values_.push_back(value);
        layout->addWidget(row);
        // With i counting from zero, i = 4 is the fifth row, and the box lands between it and the
        // sixth.
        if (i + 1 == warningAfterRow) {
            auto* warning = new OverloadCapWarning(this);
            warning->setObjectName("overloadCapWarning");
            warningText_ = warning->text;
            warning_ = warning;
            layout->addWidget(warning_);
        }
        if (i + 1 == bannerAfterRow) {
            banner_ = new SilentTapPermissionBanner(store_, false, this);
            layout->addWidget(banner_);
        }
    }
    // Takes up spare height at the bottom, so the rows stay together at the top.
    layout->addStretch(1);
}

void DiagnosticsReportPanel::refresh(const ThemePalette& palette) {
    const AppLanguage lang = store_.language();
    content_ = diagnosticsPanelContent(vm_.report(), store_, vm_.includeAppAndDeviceNames());
    const QFont labelFont = uiFont(11, QFont::DemiBold);
    const QFont valueFont = uiMonoFont(11, QFont::Medium);
    // Stops at the shorter of content and widgets, so a report with a different number of rows
    // cannot index past either.
    for (size_t i = 0; i < content_.rows.size() && i < labels_.size(); ++i) {
        const DiagnosticsRow& row = content_.rows[i];
        // A key without a translation is shown as it is, so the row still has a label.
        setLabelTextIfChanged(*labels_[i], QString::fromStdString(L10n::trRaw(row.labelKey, lang).value_or(row.labelKey)));
        styleLabel(*labels_[i], palette.mutedInk(), labelFont);
        setLabelTextIfChanged(*values_[i], QString::fromStdString(row.value));
        // The font has to be set before the line height is read below: with a line spacing of 14
        // the limit is 2 * 14 + 2 = 30.
        styleLabel(*values_[i], diagnosticsValueColor(row.color, palette), valueFont);
        // Two lines at most: the value keeps its height and cuts after the second line.
        values_[i]->setMaximumHeight(2 * values_[i]->fontMetrics().lineSpacing() + 2);
    }
    // The cast holds because the constructor stores nothing but an OverloadCapWarning in warning_.
    auto* warning = static_cast<OverloadCapWarning*>(warning_);
    warning->palette = palette;
    setLabelTextIfChanged(*warningText_, QString::fromStdString(L10n::trRaw("diagOverloadCapWarning", lang).value_or("diagOverloadCapWarning")));
    styleLabel(*warningText_, palette.primaryInk(), uiFont(10, QFont::Medium));
    warning_->setVisible(content_.showsOverloadCapWarning);
    // Assigning the palette is a plain field write that triggers no repaint, so one is asked for
    // here.
    warning_->update();
    banner_->setColorScheme(palette.scheme);
    banner_->setVisible(content_.showsSilentTapBanner);
}

} // namespace tavrix
