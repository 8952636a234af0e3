/*
 * Builds a file dialog for each request and reports its outcome through the request's completion.
 * Both present functions configure a dialog with makeDialog, set its modality and pass it to run,
 * which connects the handlers before showing it. An accepted file's folder goes into lastFolder_,
 * where startFolder finds it for the next panel. A dialog deletes itself once it has finished.
 */
#include "TavrixUI/Shell/QtFilePanelPresenter.hpp"

#include "TavrixShared/Support/HomeFolder.hpp"

#include <QApplication>
#include <QEvent>
#include <QFileDialog>
#include <QPointer>
#include <QStringList>

#include <memory>

namespace tavrix {

namespace {

// Valid only for a reference made from a QWidget pointer, as keyWindow makes it.
QWidget* widget(UIWindowRef window) { return const_cast<QWidget*>(static_cast<const QWidget*>(window)); }

// Rejects the sheet when its parent is hidden (closing hides it): the dialog would otherwise
// stay up unseen and block every later panel.
class SheetParentWatcher final : public QObject {
public:
    // Being the dialog's child, the watcher is deleted with it, and Qt then drops the event filter
    // from the parent.
    SheetParentWatcher(QWidget* parent, QFileDialog* dialog) : QObject(dialog), dialog_(dialog) {
        parent->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Hide && dialog_ && dialog_->isVisible())
            dialog_->reject();
        // The event is only observed; returning true would keep it from the parent.
        return false;
    }

private:
    QPointer<QFileDialog> dialog_;
};

void activateApplication(QWidget* window) {
    window->raise();
    window->activateWindow();
}

} // namespace

void QtFilePanelPresenter::run(QFileDialog* dialog, bool asSheet, FilePanelCompletion done) {
    // Both handlers below copy finish, but the copies share this one completion, so whichever runs
    // first uses it up for the other.
    auto pending = std::make_shared<FilePanelCompletion>(std::move(done));
    auto finish = [pending](ModalResponse response, std::optional<std::filesystem::path> url) {
        if (!*pending) return;
        // Emptied before the call, so a completion that destroys the dialog or leads back here
        // finds nothing left to run.
        FilePanelCompletion completion = std::move(*pending);
        *pending = nullptr;
        completion(response, std::move(url));
    };
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, finish, last = lastFolder_](int result) {
        std::optional<std::filesystem::path> url;
        const QStringList files = dialog->selectedFiles();
        if (result == QDialog::Accepted && !files.isEmpty()) url = std::filesystem::path(files.front().toStdString());
        if (url) *last = url->parent_path();
        // Deferred, because the dialog is still emitting its signal. Its destruction later reaches
        // the handler below, which by then finds the completion used.
        dialog->deleteLater();
        finish(result == QDialog::Accepted ? ModalResponse::ok : ModalResponse::cancel, std::move(url));
    });
    // Covers a dialog deleted without finishing, for instance along with its parent widget.
    QObject::connect(dialog, &QObject::destroyed, [finish] { finish(ModalResponse::cancel, std::nullopt); });
    // open() makes a dialog window-modal; a free-standing panel must block nothing.
    if (asSheet)
        dialog->open();
    else
        dialog->show();
}

UIWindowRef QtFilePanelPresenter::keyWindow() const { return QApplication::activeWindow(); }

bool QtFilePanelPresenter::isWindowVisible(UIWindowRef window) const {
    return window && widget(window)->isVisible();
}

bool QtFilePanelPresenter::hasAttachedSheet(UIWindowRef window) const {
    if (!window) return false;
    // Sheets are created with the window as their parent, so direct children suffice; a visible
    // dialog that is not window-modal does not count.
    for (const QDialog* child : widget(window)->findChildren<QDialog*>(Qt::FindDirectChildrenOnly))
        if (child->isVisible() && child->windowModality() == Qt::WindowModal) return true;
    return false;
}

std::filesystem::path QtFilePanelPresenter::startFolder(const FilePanelRequest& request) const {
    if (request.directory) return *request.directory;
    // With the error code, a remembered folder that is gone or unreadable yields false instead of
    // an exception, and the home folder is used.
    std::error_code error;
    if (*lastFolder_ && std::filesystem::is_directory(**lastFolder_, error)) return **lastFolder_;
    return homeDirectory();
}

QFileDialog* QtFilePanelPresenter::makeDialog(const FilePanelRequest& request, QWidget* parent) const {
    auto* dialog = new QFileDialog(parent);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setWindowTitle(QString::fromStdString(request.title));
    QStringList filters;
    for (const std::string& ext : request.allowedExtensions) filters << QStringLiteral("*.%1").arg(QString::fromStdString(ext));
    // A save panel names its file's type; an open panel shows every file it can take at once.
    if (request.kind == FilePanelRequest::Kind::open && filters.size() > 1)
        filters.prepend(filters.join(QLatin1Char(' ')));
    if (!filters.isEmpty()) dialog->setNameFilters(filters);
    // Read-only mode is what removes folder creation; it also turns off renaming and deleting in
    // the dialog.
    dialog->setOption(QFileDialog::ReadOnly, !request.canCreateDirectories);
    dialog->setDirectory(QString::fromStdString(startFolder(request).string()));
    if (request.kind == FilePanelRequest::Kind::save) {
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
        if (!request.allowedExtensions.empty())
            dialog->setDefaultSuffix(QString::fromStdString(request.allowedExtensions.front()));
        // Comes after setDirectory, so that a bare name is selected in the start folder.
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
    // The parent is raised before its sheet opens; a free-standing panel is itself the window to
    // raise, so there this follows the showing.
    activateApplication(window);
    run(dialog, true, std::move(done));
}

void QtFilePanelPresenter::presentFreeStanding(const FilePanelRequest& request, FilePanelCompletion done) {
    QFileDialog* dialog = makeDialog(request, nullptr);
    dialog->setWindowModality(Qt::NonModal);
    // Set while the dialog is still hidden, because changing window flags hides a visible widget.
    dialog->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    run(dialog, false, std::move(done));
    activateApplication(dialog);
}

} // namespace tavrix
