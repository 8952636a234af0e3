#pragma once
// The about window's content: the program's icon, name, version and build, a one-line
// description, the offline badge, the manual update check and its result (download and, for a
// build without a team identifier, copy-the-install-command buttons), the legal button and the
// web links, and the legal notice. It owns the window's model, so a new window starts with the
// legal sheet closed. 396 wide. Main thread only.

#include "TavrixUI/About/LegalAcknowledgmentsSheet.hpp"
#include "TavrixUI/Common/ThemedRootView.hpp"

#include <QImage>
#include <QPointer>

#include <memory>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace tavrix {

class AboutViewModel;
class EQStore;
class EQStoreBridge;
class DrawnButton;

class AboutView final : public ThemedRootView {
    Q_OBJECT

public:
    static constexpr int viewWidth = 396;

    explicit AboutView(EQStore& store, QWidget* parent = nullptr);
    ~AboutView() override;

    void applyTheme(const WindowTheme& theme) override;
    QSize sizeHint() const override;

    /// The bundle's "AppIcon" image, else the application's icon; none draws the placeholder tile.
    static std::optional<QImage> appIconImage();
    /// Tests put an image (or none) in place of the bundle's.
    void setIconImage(std::optional<QImage> image);

    AboutViewModel& model() { return *vm_; }
    DrawnButton* checkButton() const { return check_; }
    /// The result's text: beside the download button when an update is available, else on its own.
    QLabel* resultLabel() const;
    DrawnButton* downloadButton() const { return download_; }
    DrawnButton* copyCommandButton() const { return copyCommand_; }
    DrawnButton* legalButton() const { return legal_; }
    DrawnButton* websiteLink() const { return website_; }
    DrawnButton* supportLink() const { return support_; }
    LegalAcknowledgmentsSheet* legalSheet() const { return sheet_; }

private:
    void refresh() override;
    void syncSheet();
    void copyUpdateCommand();

    std::unique_ptr<AboutViewModel> vm_;
    std::unique_ptr<EQStoreBridge> storeBridge_;
    std::unique_ptr<EQStoreBridge> modelBridge_;
    std::optional<QImage> icon_;
    QWidget* iconView_;
    QLabel* name_;
    QLabel* version_;
    QLabel* subtitle_;
    QWidget* badge_;
    QLabel* badgeText_;
    DrawnButton* check_;
    QWidget* resultBox_;
    QLabel* result_;
    QLabel* available_;
    DrawnButton* download_;
    DrawnButton* copyCommand_;
    DrawnButton* legal_;
    DrawnButton* website_;
    QLabel* separator_;
    DrawnButton* support_;
    QLabel* notice_;
    QPointer<LegalAcknowledgmentsSheet> sheet_;
};

} // namespace tavrix
