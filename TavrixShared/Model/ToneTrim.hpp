#pragma once
// Quick EQ offsets and per-application tone trims: three zones (bass, mid, treble) in dB,
// normalized by one shared rule before the DSP or the graph uses them.

#include "TavrixShared/Model/EQBand.hpp"
#include "TavrixShared/Localization/AppLanguage.hpp"

#include <string>
#include <vector>

namespace tavrix {

enum class QuickEQZone { bass, mid, treble };

template <> struct json::EnumCases<QuickEQZone> {
    static constexpr std::array cases = {std::pair{QuickEQZone::bass, std::string_view("bass")},
                                         std::pair{QuickEQZone::mid, std::string_view("mid")},
                                         std::pair{QuickEQZone::treble, std::string_view("treble")}};
};

/// The trim normalization rule: non-finite → 0, clamp to ±12 dB, magnitudes below 0.05 dB → 0,
/// else rounded to 0.1 dB with halves away from zero.
double normalizeTrimDB(double x);

struct QuickEQOffset {
    static constexpr double bassFreqHz = 100.0, bassQ = 0.7071067811865476;
    static constexpr double midFreqHz = 1000.0, midQ = 0.8;
    static constexpr double trebleFreqHz = 8500.0, trebleQ = 0.7071067811865476;
    static constexpr double minGainDB = -12.0, maxGainDB = 12.0;

    double bassDB = 0;
    double midDB = 0;
    double trebleDB = 0;

    static constexpr QuickEQOffset zero() { return {}; }
    /// Up to three bands (bass, mid, treble) with fixed ids, for zones above 0.05 dB.
    std::vector<EQBand> activeBands() const;

    bool operator==(const QuickEQOffset&) const = default;
};

enum class AppToneMode { flat, voiceClarity, bassCut, warm, custom };

template <> struct json::EnumCases<AppToneMode> {
    static constexpr std::array cases = {std::pair{AppToneMode::flat, std::string_view("flat")},
                                         std::pair{AppToneMode::voiceClarity, std::string_view("voiceClarity")},
                                         std::pair{AppToneMode::bassCut, std::string_view("bassCut")},
                                         std::pair{AppToneMode::warm, std::string_view("warm")},
                                         std::pair{AppToneMode::custom, std::string_view("custom")}};
};

/// The modes offered for one-click selection.
inline constexpr std::array<AppToneMode, 4> kAppToneQuickPresets = {AppToneMode::flat, AppToneMode::voiceClarity,
                                                                    AppToneMode::bassCut, AppToneMode::warm};
std::string localizedLabel(AppToneMode m, AppLanguage lang);
std::string localizedShortBadge(AppToneMode m, AppLanguage lang);

struct AppToneTrim {
    static constexpr double lowFreqHz = 120.0, lowQ = 0.7071067811865476;
    static constexpr double midFreqHz = 1200.0, midQ = 0.9;
    static constexpr double highFreqHz = 8000.0, highQ = 0.7071067811865476;
    static constexpr double minGainDB = -12.0, maxGainDB = 12.0;

    double bassDB = 0;
    double midDB = 0;
    double trebleDB = 0;

    static constexpr AppToneTrim flat() { return {0, 0, 0}; }
    static constexpr AppToneTrim voiceClarity() { return {-4, 4.5, 2}; }
    static constexpr AppToneTrim bassCut() { return {-7.5, 1, 0}; }
    static constexpr AppToneTrim warm() { return {4.5, -1, -1.5}; }
    /// The named trim of a mode; `custom` gives the flat trim.
    static AppToneTrim preset(AppToneMode mode);

    bool isFlat() const;
    bool isActive() const { return !isFlat(); }
    bool hasBoost() const;
    bool isApproximatelyEqual(const AppToneTrim& other, double tol) const;
    AppToneMode matchedMode() const;
    AppToneTrim sanitized() const;
    double gain(QuickEQZone zone) const;
    /// Stores the normalized value.
    void setGain(double db, QuickEQZone zone);

    bool operator==(const AppToneTrim&) const = default;
};

template <> struct json::Codec<QuickEQOffset> {
    static QuickEQOffset decode(const Value& v, const Path& p);
    static Value encode(const QuickEQOffset& o, const Path& p);
};
template <> struct json::Codec<AppToneTrim> {
    static AppToneTrim decode(const Value& v, const Path& p);
    static Value encode(const AppToneTrim& t, const Path& p);
};

} // namespace tavrix
