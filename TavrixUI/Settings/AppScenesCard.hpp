#pragma once
// The app-scenes card of the Audio tab: the master switch with the running scene's badge, the
// recommended box, the rule rows in name order (or the empty hint) and the add-rule bar. Its
// content is worked out when the store publishes one of the fields it reads, once per turn of
// the main queue, and rebuilt only when it changed. Main thread only.

#include "TavrixUI/Settings/Model/AppScenesSection.hpp"
#include "TavrixUI/Settings/SettingsKit.hpp"
#include "TavrixUI/Settings/SettingsPage.hpp"

#include <memory>

class QVBoxLayout;

namespace tavrix {

class GlassMenuPill;

class AppScenesCard final : public QWidget {
    Q_OBJECT

public:
    AppScenesCard(const SettingsContext& context, SettingsPage& page, QWidget* parent = nullptr);
    ~AppScenesCard() override;

    const AppScenesSection& section() const { return section_; }
    /// Works the section out now and rebuilds what changed.
    void rebuild();
    GlassMenuPill* addRulePill() const { return addRule_; }
    QWidget* recommendedBox() const { return recommended_; }
    QWidget* clearAllButton() const { return clearAll_; }
    QWidget* emptyHint() const { return emptyHint_; }

private:
    void scheduleRebuild();
    void rebuildRows();
    QWidget* makeRow(const AppSceneRuleRow& row);

    SettingsContext c_;
    SectionCard* card_;
    QWidget* badge_;
    SettingsText* badgeText_;
    QWidget* recommended_;
    SettingsText* summary_;
    QWidget* rows_;
    QVBoxLayout* rowsLayout_;
    SettingsText* emptyHint_;
    GlassMenuPill* addRule_;
    QWidget* clearAll_;
    AppScenesSection section_;
    bool built_ = false;
    bool rebuildQueued_ = false;
    uint64_t token_ = 0;
    std::shared_ptr<AppScenesCard*> lifetime_ = std::make_shared<AppScenesCard*>(this);
};

} // namespace tavrix
