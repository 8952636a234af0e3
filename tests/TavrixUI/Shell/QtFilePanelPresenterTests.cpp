#include "Platform/Dispatch/ManualDispatch.hpp"
#include "TavrixShared/Services/L10n.hpp"
#include "TavrixShared/Services/SecureFileIO.hpp"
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

QList<QFileDialog*> openDialogs() {
    QList<QFileDialog*> open;
    for (QWidget* w : QApplication::allWidgets())
        if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) open.push_back(d);
    return open;
}

struct QtPanels : ::testing::Test {
    dispatch::ManualDispatch manual;
    EQStore store;
    std::unique_ptr<QWidget> settings = std::make_unique<QWidget>();
    fs::path dir;

    QtPanels() {
        std::string pattern = (fs::temp_directory_path() / "tavrix-panels-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        dir = pattern;
        store.filePanelPresenter = std::make_shared<QtFilePanelPresenter>();
        store.resolveSettingsWindow = [this]() -> UIWindowRef {
            return settings && settings->isVisible() ? settings.get() : nullptr;
        };
    }
    ~QtPanels() override {
        for (QFileDialog* d : openDialogs()) d->reject();
        QApplication::processEvents();
        fs::remove_all(dir);
    }
};

} // namespace

TEST_F(QtPanels, ABackupPanelIsAWindowModalSheetOnTheSettingsWindowAndWritesTheChosenFile) {
    settings->show();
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
    EXPECT_TRUE(store.filePanelPresenter->hasAttachedSheet(settings.get()));

    const fs::path target = dir / "saved.tavrix-backup";
    dialog->selectFile(QString::fromStdString(target.string()));
    static_cast<QDialog*>(dialog)->accept();
    EXPECT_FALSE(store.isFilePanelPresented);
    std::ifstream in(target);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "{}");
    EXPECT_EQ(SecureFileIO::posixPermissions(target), 0600);
}

TEST_F(QtPanels, WithoutAWindowThePanelStandsFreeAboveOthersAndRejectingItReportsCancel) {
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
    EXPECT_FALSE(store.isFilePanelPresented);
}

TEST_F(QtPanels, AParentClosedOrDestroyedUnderAnOpenSheetEndsThePanelSoLaterPanelsStillOpen) {
    for (bool destroy : {false, true}) {
        settings = std::make_unique<QWidget>();
        settings->show();
        int completions = 0;
        store.presentFilePanel({}, true, [&](ModalResponse r, std::optional<fs::path>) {
            ++completions;
            EXPECT_EQ(r, ModalResponse::cancel);
        });
        ASSERT_TRUE(store.isFilePanelPresented);
        if (destroy)
            settings.reset();
        else
            settings->close();
        QApplication::processEvents();
        EXPECT_EQ(completions, 1) << (destroy ? "destroyed" : "closed");
        EXPECT_FALSE(store.isFilePanelPresented) << (destroy ? "destroyed" : "closed");
    }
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
    std::unique_ptr<QFileDialog> a(QtFilePanelPresenter::makeDialog(files, nullptr));
    std::unique_ptr<QFileDialog> b(QtFilePanelPresenter::makeDialog(apps, nullptr));
    EXPECT_EQ(a->acceptMode(), QFileDialog::AcceptOpen);
    EXPECT_EQ(a->fileMode(), QFileDialog::ExistingFile);
    EXPECT_EQ(b->fileMode(), QFileDialog::Directory);
}
