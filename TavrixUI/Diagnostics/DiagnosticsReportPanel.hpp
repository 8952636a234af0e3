#pragma once
// The live report inside the diagnostics window's scrolling card: 21 labelled rows with
// selectable two-line values, the overload-cap warning box below the buffer row while the engine
// reports it, and the silent-tap banner below the wake row when it applies. Rebuilt from the
// report, the store and the name switch whenever one of them changes. Main thread only.

#include "TavrixUI/Common/Model/ThemePalette.hpp"
#include "TavrixUI/Diagnostics/Model/DiagnosticsReportRows.hpp"

#include <QWidget>

#include <vector>

class QLabel;

namespace tavrix {

class DiagnosticsViewModel;
class EQStore;
class SilentTapPermissionBanner;

class DiagnosticsReportPanel final : public QWidget {
    Q_OBJECT

public:
    DiagnosticsReportPanel(EQStore& store, DiagnosticsViewModel& vm, QWidget* parent = nullptr);

    void refresh(const ThemePalette& palette);

    const DiagnosticsPanelContent& content() const { return content_; }
    QLabel* valueLabel(size_t row) const { return values_.at(row); }
    QWidget* overloadWarning() const { return warning_; }
    SilentTapPermissionBanner* banner() const { return banner_; }

private:
    EQStore& store_;
    DiagnosticsViewModel& vm_;
    DiagnosticsPanelContent content_;
    std::vector<QLabel*> labels_;
    std::vector<QLabel*> values_;
    QWidget* warning_;
    QLabel* warningText_;
    SilentTapPermissionBanner* banner_;
};

/// The palette colour of a value colour.
PaletteColor diagnosticsValueColor(DiagnosticsValueColor color, const ThemePalette& palette);

} // namespace tavrix
