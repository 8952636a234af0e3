#pragma once
// The store's open and save panels as QFileDialog, non-native so tests can drive them: a sheet
// is window-modal on its parent, a free-standing panel stays on top of other windows. The
// completion runs once however the dialog ends: accepted, rejected, its parent hidden or
// destroyed, or the dialog itself destroyed. Main thread only.

#include "TavrixUI/Store/FilePanelPresenter.hpp"

class QFileDialog;
class QWidget;

namespace tavrix {

class QtFilePanelPresenter final : public FilePanelPresenter {
public:
    UIWindowRef keyWindow() const override;
    bool isWindowVisible(UIWindowRef window) const override;
    bool hasAttachedSheet(UIWindowRef window) const override;
    void presentSheet(const FilePanelRequest& request, UIWindowRef parent, FilePanelCompletion done) override;
    void presentFreeStanding(const FilePanelRequest& request, FilePanelCompletion done) override;

    /// The dialog for a request, configured but not shown.
    static QFileDialog* makeDialog(const FilePanelRequest& request, QWidget* parent);
};

} // namespace tavrix
