#pragma once
// The profile library's first tab: the importer card, the card of the profile matched to the
// output device that plays now, and the pane of the catalogue's entries with the detail of the
// selected one. It keeps no state: it shows the view model and the store at each refresh and
// changes them through their operations. Main thread only.

#include "TavrixUI/Common/Model/ThemePalette.hpp"
#include "TavrixUI/Common/PaintedBox.hpp"
#include "TavrixUI/Profiles/Model/ProfileLibraryViewModel.hpp"

#include <QWidget>

class QLabel;
class QLineEdit;
class QListView;
class QStackedWidget;

namespace tavrix {

class ApplyActionBar;
class EQStore;
class ProfileBandListView;
class ProfileLibraryView;
class ProfileTabPane;
class ReferenceProfilePreviewCurveView;
class DrawnButton;

class ReferenceProfilesTab final : public QWidget {
    Q_OBJECT

public:
    /// Applies and imports through `library`, which it belongs to for its life.
    ReferenceProfilesTab(ProfileLibraryView& library, EQStore& store, ProfileLibraryViewModel& vm);

    void refresh(const ThemePalette& pal);

    // For tests and the host's probes.
    ProfileTabPane* pane() const { return pane_; }
    QLineEdit* searchField() const;
    QListView* list() const;
    DrawnButton* chip(ReferenceProfileCategoryFilter filter) const;
    ApplyActionBar* applyBar() const { return applyBar_; }
    QLabel* detailTitle() const { return title_; }
    QWidget* matchedDeviceCard() const { return matchedCard_; }

private:
    QWidget* buildImporterCard();
    QWidget* buildDetail(QWidget* parent);
    void refreshImporterCard(const ThemePalette& pal);
    void refreshDetail(const ReferenceProfileEntry& selected, const ThemePalette& pal);

    ProfileLibraryView& library_;
    EQStore& store_;
    ProfileLibraryViewModel& vm_;

    PaintedBox* importerCard_ = nullptr;
    PaintedBox* importerTile_ = nullptr;
    QLabel* importerTitle_ = nullptr;
    QLabel* importerText_ = nullptr;
    DrawnButton* onlineCTA_ = nullptr;
    DrawnButton* importFile_ = nullptr;
    DrawnButton* importClipboard_ = nullptr;
    DrawnButton* autoEQLink_ = nullptr;
    DrawnButton* graphLink_ = nullptr;
    PaintedBox* matchedCard_ = nullptr;
    PaintedBox* matchedIcon_ = nullptr;
    QLabel* matchedText_ = nullptr;
    DrawnButton* matchedApply_ = nullptr;
    ProfileTabPane* pane_ = nullptr;
    QWidget* detail_ = nullptr;
    QLabel* noSelection_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* category_ = nullptr;
    QLabel* summary_ = nullptr;
    QLabel* description_ = nullptr;
    ReferenceProfilePreviewCurveView* curve_ = nullptr;
    ProfileBandListView* bands_ = nullptr;
    QWidget* rule_ = nullptr;
    ApplyActionBar* applyBar_ = nullptr;
};

} // namespace tavrix
