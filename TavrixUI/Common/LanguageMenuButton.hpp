#pragma once
// The UI's language picker: a glass menu pill with a globe and the current language (or its
// two-letter badge when compact) whose menu offers the system language and every concrete one.
// Follows the store's language and theme. Main thread only.

#include "TavrixUI/Common/GlassMenuPill.hpp"

#include <memory>

namespace tavrix {

class EQStore;
class EQStoreBridge;

class LanguageMenuButton final : public GlassMenuPill {
    Q_OBJECT

public:
    LanguageMenuButton(EQStore& store, bool compact, bool useLiquidGlass, double pillHeight, double cornerRadius,
                       QWidget* parent = nullptr);
    ~LanguageMenuButton() override;

    /// The reduce-transparency setting; this platform reports none, so it starts false.
    void setReduceTransparency(bool on);
    /// Re-reads the store and the surroundings' colour scheme.
    void refresh();

    bool wantsGlass() const { return wantsGlass_; }
    QString pillText() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    EQStore& store_;
    bool compact_;
    bool useLiquidGlassWish_;
    bool reduceTransparency_ = false;
    bool wantsGlass_ = false;
    std::unique_ptr<EQStoreBridge> bridge_;
    class Label;
    Label* row_ = nullptr;
};

} // namespace tavrix
