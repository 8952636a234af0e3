/*
 * Drives real, non-native Qt file dialogs inside the test process. Some tests present them through
 * EQStore, which asks the presenter for a panel and passes the answer to a completion; others
 * build dialogs directly with makeDialog and read their settings without showing them. The
 * settings window is the panel's parent while it is visible, and without it the panel stands
 * alone. The store's presented flag and the presenter's memory of the last folder carry over from
 * one panel to the next within a test.
 */
#include "Platform/Dispatch/ManualDispatch.hpp"
#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixShared/Services/SecureFileIO.hpp"
#include "TavrixShared/Support/HomeFolder.hpp"
#include "TavrixUI/Store/EQStore.hpp"
#include "TavrixUI/Shell/QtFilePanelPresenter.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace tavrix;
namespace fs = std::filesystem;

namespace {

// Looks through the whole process, so a dialog left open by an earlier step is counted too.
// Dialogs that were built but not shown are left out.
QList<QFileDialog*> openDialogs() {
    QList<QFileDialog*> open;
    for (QWidget* w : QApplication::allWidgets())
        if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) open.push_back(d);
    return open;
}

struct QtPanels : ::testing::Test {
    dispatch::ManualDispatch manual;
    EQStore store;
    std::shared_ptr<QtFilePanelPresenter> panels = std::make_shared<QtFilePanelPresenter>();
    std::unique_ptr<QWidget> settings = std::make_unique<QWidget>();
    fs::path dir;

    QtPanels() {
        std::string pattern = (fs::temp_directory_path() / "tavrix-panels-XXXXXX").string();
        // mkdtemp writes the real name into the pattern, so dir is taken from it afterwards.
        // ASSERT macros cannot be used in a constructor, hence the abort.
        if (!::mkdtemp(pattern.data())) std::abort();
        dir = pattern;
        store.setFilePanelPresenter(panels);
        // Evaluated at each request, so a window that is hidden, closed or already destroyed
        // counts as no window.
        store.setSettingsWindowResolver([this]() -> UIWindowRef {
            return settings && settings->isVisible() ? settings.get() : nullptr;
        });
    }
    ~QtPanels() override {
        // A test that stopped early may leave a dialog open. It is rejected here, while the store,
        // the presenter and the test folder still exist.
        for (QFileDialog* d : openDialogs()) d->reject();
        QApplication::processEvents();
        fs::remove_all(dir);
    }
};

} // namespace

TEST_F(QtPanels, ABackupPanelIsAWindowModalSheetOnTheSettingsWindowAndWritesTheChosenFile) {
    settings->show();
    // The payload is the two bytes "{}", read back from the file below.
    store.handleBackupExportPayload(BinaryData{{'{', '}'}}, "Tavrix.tavrix-backup");
    const auto dialogs = openDialogs();
    ASSERT_EQ(dialogs.size(), 1);
    QFileDialog* dialog = dialogs.front();
    EXPECT_EQ(dialog->parentWidget(), settings.get());
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(dialog->nameFilters(), (QStringList{"*.tavrix-backup", "*.json"}));
    EXPECT_FALSE(dialog->testOption(QFileDialog::ReadOnly)) << "folders can be created";
    EXPECT_TRUE(panels->hasAttachedSheet(settings.get()));

    const fs::path target = dir / "saved.tavrix-backup";
    dialog->selectFile(QString::fromStdString(target.string()));
    // QFileDialog::accept is protected, while QDialog's is public; the virtual call through the
    // base still runs the file dialog's own.
    static_cast<QDialog*>(dialog)->accept();
    // No event is processed in between: the store has already ended the panel when accept returns.
    EXPECT_FALSE(store.isFilePanelPresented());
    std::ifstream in(target);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "{}");
    EXPECT_EQ(SecureFileIO::posixPermissions(target), 0600);
}

TEST_F(QtPanels, WithoutAWindowThePanelStandsFreeAboveOthersAndRejectingItReportsCancel) {
    // Starts empty, so a completion that did not run fails the comparison with cancel below.
    std::optional<ModalResponse> response;
    store.presentFilePanel({}, true, [&](ModalResponse r, std::optional<fs::path> url) {
        response = r;
        EXPECT_FALSE(url);
    });
    const auto dialogs = openDialogs();
    ASSERT_EQ(dialogs.size(), 1);
    EXPECT_EQ(dialogs.front()->parentWidget(), nullptr);
    EXPECT_TRUE(dialogs.front()->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(dialogs.front()->windowModality(), Qt::NonModal);
    dialogs.front()->reject();
    EXPECT_EQ(response, ModalResponse::cancel);
    EXPECT_FALSE(store.isFilePanelPresented());
}

TEST_F(QtPanels, AParentClosedOrDestroyedUnderAnOpenSheetEndsThePanelSoLaterPanelsStillOpen) {
    // Both ways of losing the parent, with a fresh window each time. Destroying a QWidget deletes
    // its child dialogs too, so the answer cannot depend on the user still finishing the dialog.
    for (bool destroy : {false, true}) {
        settings = std::make_unique<QWidget>();
        settings->show();
        // A count rather than a flag, so a panel that answered twice would also fail.
        int completions = 0;
        store.presentFilePanel({}, true, [&](ModalResponse r, std::optional<fs::path>) {
            ++completions;
            EXPECT_EQ(r, ModalResponse::cancel);
        });
        ASSERT_TRUE(store.isFilePanelPresented());
        if (destroy)
            settings.reset();
        else
            settings->close();
        QApplication::processEvents();
        EXPECT_EQ(completions, 1) << (destroy ? "destroyed" : "closed");
        EXPECT_FALSE(store.isFilePanelPresented()) << (destroy ? "destroyed" : "closed");
    }
    // The settings window is gone after the last round, so this panel opens without a parent; a
    // store that still thought a panel was up would not open it.
    bool later = false;
    store.presentFilePanel({}, false, [&](ModalResponse, std::optional<fs::path>) { later = true; });
    const auto dialogs = openDialogs();
    ASSERT_EQ(dialogs.size(), 1);
    dialogs.front()->reject();
    EXPECT_TRUE(later);
}

TEST_F(QtPanels, AnOpenPanelPicksExistingFilesOrWholeApplicationBundles) {
    FilePanelRequest files;
    FilePanelRequest apps;
    apps.choosesApplicationBundles = true;
    const QtFilePanelPresenter presenter;
    // The dialog has no parent here, so the test owns it.
    std::unique_ptr<QFileDialog> a(presenter.makeDialog(files, nullptr));
    std::unique_ptr<QFileDialog> b(presenter.makeDialog(apps, nullptr));
    EXPECT_EQ(a->acceptMode(), QFileDialog::AcceptOpen);
    EXPECT_EQ(a->fileMode(), QFileDialog::ExistingFile);
    // An application bundle is a folder, which the existing-file mode would not let the user
    // choose.
    EXPECT_EQ(b->fileMode(), QFileDialog::Directory);
}

TEST_F(QtPanels, AnOpenPanelOffersEveryTypeItTakesTogetherFirstAndASavePanelItsOwnType) {
    const QtFilePanelPresenter presenter;
    FilePanelRequest import;
    import.allowedExtensions = {"txt", "json", "eq", "cfg"};
    std::unique_ptr<QFileDialog> open(presenter.makeDialog(import, nullptr));
    // The joined filter comes first and is the selected one, so files of the four types show
    // together. With one extension there is nothing to join, and a save request lists the single
    // types alone.
    EXPECT_EQ(open->nameFilters(), (QStringList{"*.txt *.json *.eq *.cfg", "*.txt", "*.json", "*.eq", "*.cfg"}));
    EXPECT_EQ(open->selectedNameFilter(), "*.txt *.json *.eq *.cfg");
    FilePanelRequest single;
    single.allowedExtensions = {"json"};
    std::unique_ptr<QFileDialog> one(presenter.makeDialog(single, nullptr));
    EXPECT_EQ(one->nameFilters(), QStringList{"*.json"});
    FilePanelRequest save = import;
    save.kind = FilePanelRequest::Kind::save;
    std::unique_ptr<QFileDialog> saving(presenter.makeDialog(save, nullptr));
    EXPECT_EQ(saving->nameFilters(), (QStringList{"*.txt", "*.json", "*.eq", "*.cfg"}));
}

TEST_F(QtPanels, APanelOpensInTheHomeThenInTheFolderOfTheFileLastChosenUnlessTheRequestNamesOne) {
    const fs::path home = dir / "home";
    const fs::path presets = home / "Downloads" / "presets";
    const fs::path named = dir / "named";
    fs::create_directories(presets);
    fs::create_directories(named);
    // The file has to exist, because an existing-file dialog does not accept a name that is
    // missing on disk.
    std::ofstream(presets / "Warm.json") << "{}";
    ScopedHomeDirectory scope(home);
    auto folderOf = [](const QFileDialog& d) { return fs::path(d.directory().absolutePath().toStdString()); };
    // The same presenter the store uses, so makeDialog knows the choice made through the store.
    const QtFilePanelPresenter& presenter = *panels;

    FilePanelRequest request;
    request.allowedExtensions = {"json"};
    std::unique_ptr<QFileDialog> first(presenter.makeDialog(request, nullptr));
    EXPECT_EQ(folderOf(*first), home) << "not the folder the program was started in";

    std::optional<fs::path> chosen;
    store.presentFilePanel(request, true, [&](ModalResponse, std::optional<fs::path> url) { chosen = url; });
    auto dialogs = openDialogs();
    ASSERT_EQ(dialogs.size(), 1);
    EXPECT_EQ(folderOf(*dialogs.front()), home);
    dialogs.front()->selectFile(QString::fromStdString((presets / "Warm.json").string()));
    static_cast<QDialog*>(dialogs.front())->accept();
    ASSERT_EQ(chosen, presets / "Warm.json");

    std::unique_ptr<QFileDialog> next(presenter.makeDialog(request, nullptr));
    EXPECT_EQ(folderOf(*next), presets);
    FilePanelRequest withFolder = request;
    // The order of preference: the request's own folder, then that of the last chosen file, then
    // the home. A remembered folder that no longer exists is passed over, as the last check shows.
    withFolder.directory = named.string();
    std::unique_ptr<QFileDialog> given(presenter.makeDialog(withFolder, nullptr));
    EXPECT_EQ(folderOf(*given), named);
    fs::remove_all(presets);
    std::unique_ptr<QFileDialog> gone(presenter.makeDialog(request, nullptr));
    EXPECT_EQ(folderOf(*gone), home) << "a folder since removed";
}
