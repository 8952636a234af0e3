#include "TavrixUI/Shell/QtFilePanelPresenter.hpp"

#include <QApplication>
#include <QEvent>
#include <QFileDialog>
#include <QPointer>
#include <QStringList>

#include <memory>

namespace tavrix {

namespace {

QWidget* widget(UIWindowRef window) { return const_cast<QWidget*>(static_cast<const QWidget*>(window)); }

// Rejects the sheet when its parent is hidden (closing hides it): the dialog would otherwise
// stay up unseen and block every later panel.
class SheetParentWatcher final : public QObject {
public:
    SheetParentWatcher(QWidget* parent, QFileDialog* dialog) : QObject(dialog), dialog_(dialog) {
        parent->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Hide && dialog_ && dialog_->isVisible())
            dialog_->reject();
        return false;
    }

private:
    QPointer<QFileDialog> dialog_;
};

void activateApplication(QWidget* window) {
    window->raise();
    window->activateWindow();
}

void runDialog(QFileDialog* dialog, bool asSheet, FilePanelCompletion done) {
    auto pending = std::make_shared<FilePanelCompletion>(std::move(done));
    auto finish = [pending](ModalResponse response, std::optional<std::filesystem::path> url) {
        if (!*pending) return;
        FilePanelCompletion completion = std::move(*pending);
        *pending = nullptr;
        completion(response, std::move(url));
    };
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, finish](int result) {
        std::optional<std::filesystem::path> url;
        const QStringList files = dialog->selectedFiles();
        if (result == QDialog::Accepted && !files.isEmpty()) url = std::filesystem::path(files.front().toStdString());
        dialog->deleteLater();
        finish(result == QDialog::Accepted ? ModalResponse::ok : ModalResponse::cancel, std::move(url));
    });
    QObject::connect(dialog, &QObject::destroyed, [finish] { finish(ModalResponse::cancel, std::nullopt); });
    // open() makes a dialog window-modal; a free-standing panel must block nothing.
    if (asSheet)
        dialog->open();
    else
        dialog->show();
}

} // namespace

UIWindowRef QtFilePanelPresenter::keyWindow() const { return QApplication::activeWindow(); }

bool QtFilePanelPresenter::isWindowVisible(UIWindowRef window) const {
    return window && widget(window)->isVisible();
}

bool QtFilePanelPresenter::hasAttachedSheet(UIWindowRef window) const {
    if (!window) return false;
    for (const QDialog* child : widget(window)->findChildren<QDialog*>(Qt::FindDirectChildrenOnly))
        if (child->isVisible() && child->windowModality() == Qt::WindowModal) return true;
    return false;
}

QFileDialog* QtFilePanelPresenter::makeDialog(const FilePanelRequest& request, QWidget* parent) {
    auto* dialog = new QFileDialog(parent);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setWindowTitle(QString::fromStdString(request.title));
    QStringList filters;
    for (const std::string& ext : request.allowedExtensions) filters << QStringLiteral("*.%1").arg(QString::fromStdString(ext));
    if (!filters.isEmpty()) dialog->setNameFilters(filters);
    dialog->setOption(QFileDialog::ReadOnly, !request.canCreateDirectories);
    if (request.directory) dialog->setDirectory(QString::fromStdString(*request.directory));
    if (request.kind == FilePanelRequest::Kind::save) {
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
        if (!request.allowedExtensions.empty())
            dialog->setDefaultSuffix(QString::fromStdString(request.allowedExtensions.front()));
        if (!request.suggestedName.empty()) dialog->selectFile(QString::fromStdString(request.suggestedName));
    } else {
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        // An application bundle is a folder picked as one item.
        dialog->setFileMode(request.choosesApplicationBundles ? QFileDialog::Directory : QFileDialog::ExistingFile);
    }
    return dialog;
}

void QtFilePanelPresenter::presentSheet(const FilePanelRequest& request, UIWindowRef parent,
                                        FilePanelCompletion done) {
    QWidget* window = widget(parent);
    QFileDialog* dialog = makeDialog(request, window);
    dialog->setWindowModality(Qt::WindowModal);
    new SheetParentWatcher(window, dialog);
    activateApplication(window);
    runDialog(dialog, true, std::move(done));
}

void QtFilePanelPresenter::presentFreeStanding(const FilePanelRequest& request, FilePanelCompletion done) {
    QFileDialog* dialog = makeDialog(request, nullptr);
    dialog->setWindowModality(Qt::NonModal);
    dialog->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    runDialog(dialog, false, std::move(done));
    activateApplication(dialog);
}

} // namespace tavrix
