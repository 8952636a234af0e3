#pragma once
// The diagnostics window's content: a header (icon, title, name, version and architecture, a
// button that shows the log and one that copies the report), the live report in a scrolling
// card, and a footer with the switch that lets names into the report and a one-line hint. It
// owns the window's view model: refreshing starts when the window is shown and stops when it
// closes. Main thread only.

#include "TavrixUI/Common/ThemedRootView.hpp"

#include <filesystem>
#include <memory>

class QCheckBox;
class QLabel;
class QScrollArea;

namespace tavrix {

class DiagnosticsReportPanel;
class DiagnosticsViewModel;
class EQStore;
class EQStoreBridge;
class DrawnButton;

class DiagnosticsView final : public ThemedRootView {
    Q_OBJECT

public:
    explicit DiagnosticsView(EQStore& store, QWidget* parent = nullptr);
    ~DiagnosticsView() override;

    void receive(const WindowNotice& notice) override;

    QSize sizeHint() const override { return {584, 548}; }
    QSize minimumSizeHint() const override { return {560, 460}; }

    DiagnosticsViewModel& model() { return *vm_; }
    DiagnosticsReportPanel* panel() const { return panel_; }
    DrawnButton* copyButton() const { return copy_; }
    DrawnButton* openLogButton() const { return openLog_; }
    QCheckBox* namesToggle() const { return names_; }
    QLabel* subtitle() const { return subtitle_; }
    /// The home folder whose log the log button shows; the user's by default.
    std::filesystem::path homeDirectory;

private:
    void refresh() override;

    std::unique_ptr<DiagnosticsViewModel> vm_;
    std::unique_ptr<EQStoreBridge> storeBridge_;
    std::unique_ptr<EQStoreBridge> modelBridge_;
    QWidget* iconTile_;
    QLabel* title_;
    QLabel* subtitle_;
    DrawnButton* openLog_;
    DrawnButton* copy_;
    QWidget* card_;
    QScrollArea* scroll_;
    DiagnosticsReportPanel* panel_;
    QCheckBox* names_;
    QLabel* hint_;
};

} // namespace tavrix
