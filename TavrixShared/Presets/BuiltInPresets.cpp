/*
 * Builds the factory equalizer curves from short band tables and hands them out singly, as a
 * catalogue or by id. A curve is assembled on the first call of its function, kept in a
 * function-local static and returned by value, so a caller may edit its copy and band ids stay
 * equal between calls within one run. The catalogue copies those curves under the ids of
 * `BuiltInPresets`. Lookup by id searches a freshly built catalogue, first for the id as given and
 * then for the id that replaced it.
 */
#include "TavrixShared/Presets/BuiltInPresets.hpp"

#include <initializer_list>
#include <utility>

namespace tavrix {

namespace {

// The tables below fill this by position, so reordering the fields would silently swap numbers:
// {"Low Warmth", LS, 95, 0.71, 2.8, -1.8, -18.0} means freq 95, q 0.71, gain 2.8, dynamic range
// -1.8 and threshold -18.
struct BandSpec {
    const char* name;
    FilterType type;
    double freq, q, gain;
    // Both dynamic values default to none, so a five-value row describes a band without dynamics.
    std::optional<double> dynamicRangeDB = std::nullopt;
    std::optional<double> dynamicThresholdDB = std::nullopt;
};

// Band ids are drawn here, once per process: they differ between the two programs and runs.
EQPreset make(double preamp, std::initializer_list<BandSpec> specs, std::optional<double> bassMagicAmount = {}) {
    EQPreset p;
    // Shared settings are fixed here, so the tables vary just in preamp, bands and the optional
    // bass amount; a change to limiter, crossfeed or balance reaches the whole catalogue.
    p.preamp = preamp;
    p.limiterEnabled = true;
    p.crossfeed = CrossfeedMode::off;
    p.balance = 0.0;
    p.bassMagicAmount = bassMagicAmount;
    // `EQBand` is filled by position too, and the bands keep the order of the table.
    for (const auto& s : specs)
        p.bands.push_back(
            EQBand{UUID::random(), s.name, s.type, s.freq, s.q, s.gain, true, s.dynamicRangeDB, s.dynamicThresholdDB});
    return p;
}

// Short names keep the rows of the tables aligned and readable.
constexpr auto LS = FilterType::lowshelf;
constexpr auto PK = FilterType::peaking;
constexpr auto HS = FilterType::highshelf;
constexpr auto HP = FilterType::highpass;

} // namespace

EQPreset EQPreset::flat() {
    // Zero gain and zero preamp leave the sound unshaped, yet the four bands exist, so there is
    // something to adjust in a copy.
    static const EQPreset p = make(0.0, {{"Bass", LS, 90, 0.71, 0.0},
                                         {"Low-Mid", PK, 300, 0.9, 0.0},
                                         {"Presence", PK, 3500, 0.85, 0.0},
                                         {"Treble", HS, 10000, 0.71, 0.0}});
    return p;
}

EQPreset EQPreset::macSpeakers() {
    // The first row carries dynamic values, the others leave them empty. The high-pass row has
    // gain 0.0 because such a filter is shaped by its frequency and q alone.
    static const EQPreset p = make(-2.5, {{"Low Warmth", LS, 95, 0.71, 2.8, -1.8, -18.0},
                                          {"Low-Mid", PK, 275, 1.25, -1.2},
                                          {"Presence", PK, 3100, 0.95, 0.8},
                                          {"Air", HS, 9800, 0.71, 1.8},
                                          {"Sub Guard", HP, 45, 0.71, 0.0}});
    return p;
}

EQPreset EQPreset::macBookBassMagic() {
    // Close to the `macSpeakers` table, with slightly different gains and preamp; the trailing
    // 0.35 is what sets `bassMagicAmount`, which the other tables leave empty.
    static const EQPreset p = make(-2.8,
                                   {{"Low Warmth", LS, 95, 0.71, 2.6, -1.8, -18.0},
                                    {"Low-Mid", PK, 275, 1.25, -1.3},
                                    {"Presence", PK, 3100, 0.95, 0.9},
                                    {"Air", HS, 9800, 0.71, 1.8},
                                    {"Sub Guard", HP, 45, 0.71, 0.0}},
                                   0.35);
    return p;
}

EQPreset EQPreset::dynamicVocalClarity() {
    // Here the dynamic values sit on a peaking cut: a static gain of -0.5 at 5500, with range -4.5
    // and threshold -22.
    static const EQPreset p = make(-2.8, {{"Sub Guard", HP, 52, 0.71, 0.0},
                                          {"Natural Warmth", LS, 105, 0.71, 1.5},
                                          {"De-Box", PK, 290, 1.15, -1.6},
                                          {"Vocal Presence", PK, 2400, 0.9, 2.2},
                                          {"Dynamic De-Ess", PK, 5500, 2.0, -0.5, -4.5, -22.0},
                                          {"Silky Air", HS, 11500, 0.71, 1.6}});
    return p;
}

EQPreset EQPreset::studioWarmth() {
    static const EQPreset p = make(-4.0, {{"Warm Bass", LS, 94, 0.7, 3.5},
                                          {"Clean Body", PK, 275, 1.15, -1.6},
                                          {"Mid Detail", PK, 2800, 0.85, 1.2},
                                          {"Silky Highs", HS, 9500, 0.71, 1.6}});
    return p;
}

EQPreset EQPreset::acousticClarity() {
    static const EQPreset p = make(-3.5, {{"Natural Body", LS, 92, 0.72, 1.8},
                                          {"De-Box", PK, 380, 1.05, -1.2},
                                          {"Strings & Voice", PK, 2600, 0.85, 2.0},
                                          {"Air", HS, 8800, 0.72, 2.8}});
    return p;
}

EQPreset EQPreset::deepBass() {
    // The preamp is negative in each table that boosts a band. Keep the two in step when raising a
    // gain: here the largest boost is 5.2 against a preamp of -4.5.
    static const EQPreset p = make(-4.5, {{"Sub Guard", HP, 32, 0.71, 0.0},
                                          {"Sub Extension", LS, 92, 0.71, 5.2},
                                          {"De-Mud", PK, 290, 0.95, -2.6},
                                          {"Vocal Focus", PK, 3000, 0.9, 1.8},
                                          {"Crisp Top", HS, 10000, 0.71, 2.0}});
    return p;
}

EQPreset EQPreset::vocalPodcast() {
    static const EQPreset p = make(-3.5, {{"Rumble Cut", HP, 75, 0.71, 0.0},
                                          {"Clean Chest", PK, 210, 1.05, -2.5},
                                          {"Speech Presence", PK, 2600, 0.85, 3.0},
                                          {"Smooth Air", HS, 10000, 0.71, 1.0}});
    return p;
}

EQPreset EQPreset::lateNight() {
    // Unlike the other curves, both shelves cut: -3.5 on the low one and -1.8 on the high one.
    static const EQPreset p = make(-2.5, {{"Sub Cut", HP, 58, 0.71, 0.0},
                                          {"Tame Bass", LS, 90, 0.71, -3.5},
                                          {"Dialogue", PK, 2200, 0.85, 2.2},
                                          {"Soft Highs", HS, 8500, 0.71, -1.8}});
    return p;
}

EQPreset EQPreset::cinema() {
    static const EQPreset p = make(-3.8, {{"Sub Guard", HP, 34, 0.71, 0.0},
                                          {"Cinema Sub", LS, 84, 0.71, 4.6},
                                          {"Clean Lows", PK, 285, 0.95, -2.4},
                                          {"Dialogue", PK, 2500, 0.9, 2.6},
                                          {"Detail", HS, 9500, 0.72, 2.2}});
    return p;
}

EQPreset EQPreset::electronic() {
    static const EQPreset p = make(-5.5, {{"Sub & Kick", LS, 85, 0.7, 4.8},
                                          {"Tight Mid-Bass", PK, 270, 1.0, -2.0},
                                          {"Synth Clarity", PK, 3600, 0.9, 2.2},
                                          {"Sparkle", HS, 10000, 0.71, 3.2}});
    return p;
}

EQPreset EQPreset::defaultPreset() {
    // A copy of the `macSpeakers` static, so both share the same band ids as well as the same
    // curve.
    static const EQPreset p = macSpeakers();
    return p;
}

std::vector<NamedPreset> NamedPreset::builtInFactoryPresets() {
    using namespace BuiltInPresets;
    // Each call builds a new vector with copies of the cached curves, so callers may modify or
    // move from it. The order here is the order callers receive.
    return {
        {std::string(flatID), "Flat / Reference", true, EQPreset::flat()},
        {std::string(speakersID), "MacBook Balanced", true, EQPreset::macSpeakers()},
        {std::string(macBookBassMagicID), "MacBook Vura Variz", true, EQPreset::macBookBassMagic()},
        {std::string(dynamicVocalID), "Dynamic Vocal / Clarity", true, EQPreset::dynamicVocalClarity()},
        {std::string(studioWarmthID), "Studio Warmth", true, EQPreset::studioWarmth()},
        {std::string(acousticID), "Acoustic Clarity", true, EQPreset::acousticClarity()},
        {std::string(deepBassID), "Deep Bass", true, EQPreset::deepBass()},
        {std::string(voiceID), "Vocal & Podcast", true, EQPreset::vocalPodcast()},
        {std::string(nightID), "Late Night", true, EQPreset::lateNight()},
        {std::string(cinemaID), "Cinema", true, EQPreset::cinema()},
        {std::string(electronicID), "Electronic", true, EQPreset::electronic()},
    };
}

// An id that is not in the table comes back unchanged, whether it is a current factory id, a user
// preset's id or unknown text.
std::string NamedPreset::migratedFactoryPresetID(std::string_view id) {
    // Several retired ids may share one target. Targets must be current ids, because the table is
    // passed through once and a chain of replacements would not be followed.
    static constexpr std::pair<std::string_view, std::string_view> retired[] = {
        {"builtin_headphones", BuiltInPresets::acousticID},
        {"builtin_warm", BuiltInPresets::studioWarmthID},
        {"builtin_a1", BuiltInPresets::studioWarmthID},
        {"builtin_px8", BuiltInPresets::deepBassID},
    };
    for (const auto& [from, to] : retired)
        if (from == id) return std::string(to);
    return std::string(id);
}

std::optional<EQPreset> NamedPreset::factoryReferencePreset(std::string_view id) {
    // Moving the preset out is fine because the vector is a temporary of this call; the cached
    // curves stay untouched.
    const auto find = [](std::string_view wanted) -> std::optional<EQPreset> {
        for (auto& entry : builtInFactoryPresets())
            if (entry.id == wanted) return std::move(entry.preset);
        return std::nullopt;
    };
    // The exact id goes first, so a current id needs no migration. "builtin_px8" misses here,
    // becomes "builtin_deep_bass" below and yields the deep bass curve; an unknown id misses twice
    // and gives none.
    if (auto p = find(id)) return p;
    return find(migratedFactoryPresetID(id));
}

} // namespace tavrix
