#pragma once
// A started controller for the preset, band and undo tests: English texts from the built
// bundle, HUD notices recorded, and small helpers to lay out a library and build curves.

#include "ControllerWorld.hpp"
#include "Platform/Bundle/Bundle.hpp"
#include "TavrixShared/Model/InputSanitizer.hpp"
#include "TavrixShared/Localization/L10n.hpp"
#include "TestSupport/TestPaths.hpp"

#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

namespace tavrix::test {

struct HUDNotice {
    std::string icon;
    std::string message;
    HUDTintName tint;
    bool operator==(const HUDNotice&) const = default;
};

struct PresetEditingWorld : StartedControllerWorld {
    explicit PresetEditingWorld(bool needsOnboarding = false, MachineSpec machineSpec = controllerMachine())
        : StartedControllerWorld(needsOnboarding, std::move(machineSpec)) {
        Bundle::setMainBundlePath(std::filesystem::path(testpaths::bundleDir));
        L10n::clearBundleCache();
        command(UICommand::SetLanguage{AppLanguage::en});
        settle();
        resetCounts();
        log.clear();
        settings.lines->clear();
        controller->setOnHUDNotice(
            [this](const std::string& icon, const std::string& message, HUDTintName tint) {
                notices.push_back({icon, message, tint});
            });
    }

    /// Peaking bands at 100 Hz, 1 kHz, 5 kHz ... with these gains, Q 1, as the controller
    /// keeps a curve from a command (its options written out).
    static EQPreset curve(std::initializer_list<double> gains, double preamp = 0) {
        static const double freqs[] = {100, 1000, 5000, 10000, 15000, 300, 3000, 8000};
        EQPreset p;
        p.preamp = preamp;
        size_t i = 0;
        for (double g : gains) {
            EQBand b;
            b.id = UUID::random();
            b.name = "Band " + std::to_string(i + 1);
            b.freq = freqs[i % std::size(freqs)];
            b.gain = g;
            p.bands.push_back(b);
            ++i;
        }
        namespace IS = InputSanitizer;
        return IS::sanitizePreset(p, IS::hardMinPreampDB, IS::hardMaxPreampDB, IS::hardMinGainDB, IS::hardMaxGainDB,
                                  IS::hardMinQ, IS::hardMaxQ);
    }

    static NamedPreset entry(std::string id, EQPreset preset, bool builtIn = false) {
        return NamedPreset{id, "Preset " + id, builtIn, std::move(preset)};
    }

    /// This library exactly, with `activeID` selected and its curve live in slot A; the history
    /// cleared. Written in place: loading or importing a library adds the built-ins it lacks.
    void useLibrary(std::vector<NamedPreset> library, const std::string& activeID) {
        auto& c = *controller;
        heldState(c).presets = std::move(library);
        for (const auto& p : c.state().presets)
            if (p.id == activeID) heldState(c).preset = heldState(c).slotAPreset = p.preset;
        heldState(c).activePresetID = activeID;
        heldState(c).activeSlot = ABSlot::a;
        heldState(c).selectedBandID =
            c.state().preset.bands.empty() ? std::nullopt : std::optional(c.state().preset.bands.front().id);
        heldState(c).undoStack.clear();
        heldState(c).canUndo = heldState(c).canRedo = false;
        resetCounts();
    }

    const NamedPreset* find(const std::string& id) const {
        for (const auto& p : controller->state().presets)
            if (p.id == id) return &p;
        return nullptr;
    }

    std::vector<std::string> ids() const {
        std::vector<std::string> out;
        for (const auto& p : controller->state().presets)
            out.push_back(p.id);
        return out;
    }

    /// Lets every debounced save fire and waits for the writes.
    void settle() {
        manual->advance(SettingsPersistence::debounceSeconds + 0.05);
        controller->state().persistence->waitForQueuedWrites();
    }

    std::vector<HUDNotice> notices;
};

} // namespace tavrix::test
