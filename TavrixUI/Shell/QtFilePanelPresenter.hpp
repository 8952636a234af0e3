#pragma once
// The store's open and save panels as QFileDialog, non-native so tests can drive them: a sheet
// is window-modal on its parent, a free-standing panel stays on top of other windows. The
// completion runs once however the dialog ends: accepted, rejected, its parent hidden or
// destroyed, or the dialog itself destroyed. A panel opens in the folder its request names, else
// in the folder of the file last chosen in a panel, else in the user's home; an open panel that
// offers several types offers them all together first. Main thread only.

#include "TavrixUI/Store/FilePanelPresenter.hpp"

#include <filesystem>
#include <memory>
#include <optional>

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
    QFileDialog* makeDialog(const FilePanelRequest& request, QWidget* parent) const;
    /// Where the next panel for `request` opens.
    std::filesystem::path startFolder(const FilePanelRequest& request) const;

private:
    void run(QFileDialog* dialog, bool asSheet, FilePanelCompletion done);

    /// Shared with the dialogs' completions, which may outlive the presenter.
    std::shared_ptr<std::optional<std::filesystem::path>> lastFolder_ =
        std::make_shared<std::optional<std::filesystem::path>>();
};

} // namespace tavrix
