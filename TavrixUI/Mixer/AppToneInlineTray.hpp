#pragma once
// The tone tray inside a full row: four mode chips, a reset while a trim is set, and one row per
// zone with its caption, its tone track and its value. Every change goes through the store's
// tone operations; the row rebuilds the tray with the new trim. Main thread only.

#include "TavrixUI/Mixer/Model/AppRowParts.hpp"

#include <QWidget>

#include <array>

namespace tavrix {

class DrawnButton;
class QuickEQMacroTrack;
class TextLine;

class AppToneInlineTray final : public QWidget {
public:
    AppToneInlineTray(EQStore& store, QWidget* parent = nullptr);

    void setTray(const AudioAppInfo& app, const std::string& title, const AppToneTrim& trim, const ThemePalette& palette);
    const ToneTrayLook& look() const { return look_; }
    DrawnButton* chip(size_t i) const { return chips_[i]; }
    DrawnButton* resetButton() const { return reset_; }
    QuickEQMacroTrack* track(size_t zone) const { return tracks_[zone]; }
    TextLine* value(size_t zone) const { return values_[zone]; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    EQStore& store_;
    AudioAppInfo app_;
    ToneTrayLook look_;
    ThemePalette palette_;
    std::array<DrawnButton*, 4> chips_{};
    DrawnButton* reset_;
    std::array<TextLine*, 3> labels_{};
    std::array<TextLine*, 3> hints_{};
    std::array<QuickEQMacroTrack*, 3> tracks_{};
    std::array<TextLine*, 3> values_{};
};

} // namespace tavrix
