/*
 * Writes settings backups as JSON, reads them back under strict limits, and adapts them to the
 * platform they are restored on. Import runs from cheap checks to costly ones: size, a streaming
 * probe for version, nesting and band counts, the full decode, a test for non-finite numbers, then
 * the clean-up. Export applies the same clean-up before encoding. Restoring cleans the bundle
 * again and, when it names another platform, drops the device and app settings tied to the source.
 */
#include "TavrixShared/Services/TavrixBackupBundle.hpp"

#include "TavrixShared/Model/InputSanitizer.hpp"
#include "TavrixShared/Services/AppIdentity.hpp"
#include "TavrixShared/Services/BoundedRead.hpp"
#include "TavrixShared/Services/ImportedSettingsSanitizer.hpp"
#include "TavrixShared/Support/ISO8601.hpp"
#include "TavrixShared/Support/JsonFields.hpp"
#include "TavrixShared/Support/Unicode.hpp"

#include <cmath>
#include <vector>

namespace tavrix {

namespace {

constexpr std::string_view systemRuleKey = "__system__";
constexpr size_t exportedAtLength = 64;
// Also limits the platform name.
constexpr size_t versionLength = 32;

// The count probe: one streaming pass over the document that reads only the schema version
// and the lengths of the band lists, checking the kinds of just those keys, and builds no
// values. A hostile file of a million bands is refused here before the full decode would
// build a record for each. Objects keep the last value of a repeated key, as the full decode
// does. It also bounds the nesting: the full parse copies nested values recursively, so a file
// nested a million deep would exhaust the stack there; no backup nests beyond a few levels.
class CountProbe final : public nlohmann::json_sax<json::Value> {
public:
    // The result of the pass. For the preset list it keeps the count of the first preset above the
    // band limit; for slot B it keeps the count as found, and the caller compares it.
    struct Outcome {
        std::optional<int64_t> schemaVersion;
        bool hasLibrary = false;
        std::optional<int64_t> firstOverlongPresetBands;
        std::optional<int64_t> slotBBands;
    };

    static std::optional<Outcome> run(std::string_view data) {
        CountProbe probe;
        try {
            // A callback that returns false stops the parse, so wrong kinds, excess nesting and
            // bad syntax all end as none.
            if (!json::Value::sax_parse(data.begin(), data.end(), &probe)) return std::nullopt;
        } catch (const nlohmann::json::exception&) {
            return std::nullopt;
        }
        return probe.out_;
    }

    bool null() override { return value(Kind::null); }
    bool boolean(bool) override { return value(Kind::other); }
    bool number_integer(number_integer_t v) override { return number(json::Value(v)); }
    bool number_unsigned(number_unsigned_t v) override { return number(json::Value(v)); }
    bool number_float(number_float_t v, const string_t&) override { return number(json::Value(v)); }
    bool string(string_t&) override { return value(Kind::other); }
    bool binary(binary_t&) override { return value(Kind::other); }

    bool start_object(std::size_t) override { return open(Kind::object); }
    bool start_array(std::size_t) override { return open(Kind::array); }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }

    bool key(string_t& k) override {
        // A key inside a skipped container belongs to no frame; going on would change the slot of
        // the enclosing frame.
        if (ignoredDepth_ > 0) return true;
        Frame& f = frames_.back();
        // Reset at each key, so the value of an unknown key is skipped instead of being read as
        // the value of the key before it.
        f.slot = Slot::ignored;
        switch (f.role) {
        case Role::root:
            if (k == "schemaVersion") {
                f.slot = Slot::schemaVersion;
                // Clearing at the key, not at the value, is what makes the last occurrence count:
                // a version of 1 followed by a repeated key with null leaves no version.
                out_.schemaVersion.reset();
            } else if (k == "presetLibrary") {
                f.slot = Slot::library;
                // A repeated library starts over, so an overlong preset in the earlier one no
                // longer counts.
                out_.hasLibrary = false;
                out_.firstOverlongPresetBands.reset();
                out_.slotBBands.reset();
            }
            break;
        case Role::library:
            if (k == "presets") {
                f.slot = Slot::presets;
                out_.firstOverlongPresetBands.reset();
            } else if (k == "slotBPreset") {
                f.slot = Slot::slotB;
                out_.slotBBands.reset();
            }
            break;
        case Role::presetWrap:
            if (k == "preset") {
                f.slot = Slot::preset;
                f.bands.reset();
            }
            break;
        case Role::inner:
        case Role::slotBInner:
            if (k == "bands") {
                f.slot = Slot::bands;
                f.bands.reset();
            }
            break;
        default: break;
        }
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    enum class Kind { null, object, array, other };
    enum class Role { root, library, presetList, presetWrap, inner, slotBInner, bandList };
    // What the next value inside a frame stands for.
    enum class Slot { ignored, schemaVersion, library, presets, slotB, preset, bands, presetElement, band };

    // One frame per open container the probe follows. Band counts travel upwards as frames close:
    // from the list to the preset, then to its wrapper, where the limit is tested.
    struct Frame {
        Role role;
        Slot slot = Slot::ignored;
        // The band count an inner preset or a preset wrapper holds so far; a band list's count.
        std::optional<int64_t> bands;
        std::optional<int64_t> firstOverlong;
    };

    Slot currentSlot() const {
        if (frames_.empty()) return Slot::ignored;
        return frames_.back().slot;
    }

    // A scalar value: only its kind matters, and a null leaves an optional key absent.
    bool value(Kind kind) {
        if (ignoredDepth_ > 0) return true;
        if (frames_.empty()) return false; // the document must be an object
        // In the slot of a known key, a null passes as absent and another scalar stops the pass:
        // "bands": null leaves no count, "bands": "x" is refused. A preset element must be an
        // object, so even null is refused there.
        switch (currentSlot()) {
        // A scalar in a band list counts as an element too; whether it is a valid band is left to
        // the full decode. The count can be dereferenced because it is set to 0 when the list
        // opens.
        case Slot::band: ++*frames_.back().bands; return true;
        case Slot::ignored: return true;
        case Slot::presetElement: return false;
        default: return kind == Kind::null;
        }
    }

    bool number(const json::Value& v) {
        if (ignoredDepth_ == 0 && !frames_.empty() && currentSlot() == Slot::schemaVersion) {
            try {
                // Uses the JSON layer's own integer decoding on the number as it was read; a
                // number it rejects ends the pass.
                out_.schemaVersion = json::decodeValue<int64_t>(v);
            } catch (const json::DecodeError&) {
                return false;
            }
            return true;
        }
        return value(Kind::other);
    }

    bool open(Kind kind) {
        // Followed and skipped containers together give the current depth. The test comes before
        // the new one is counted, so exactly maxNestingDepth may be open at once and the next is
        // refused.
        if (frames_.size() + ignoredDepth_ >= TavrixBackupBundle::maxNestingDepth) return false;
        if (ignoredDepth_ > 0) {
            ++ignoredDepth_;
            return true;
        }
        // Only the outermost value gets here with no frame open, and it has to be an object.
        if (frames_.empty()) {
            if (kind != Kind::object) return false;
            frames_.push_back(Frame{Role::root, Slot::ignored, std::nullopt, std::nullopt});
            return true;
        }
        // Opens a frame if the container has the kind its slot calls for; otherwise the false
        // result stops the whole parse.
        const auto expect = [&](Kind wanted, Role role) {
            if (kind != wanted) return false;
            frames_.push_back(Frame{role, Slot::ignored, std::nullopt, std::nullopt});
            // An array gives every element the same slot; objects set theirs at each key.
            if (role == Role::presetList) frames_.back().slot = Slot::presetElement;
            if (role == Role::bandList) {
                frames_.back().slot = Slot::band;
                frames_.back().bands = 0;
            }
            return true;
        };
        switch (currentSlot()) {
        // From here to the matching close, only a depth counter changes, so skipped content costs
        // no frames.
        case Slot::ignored: ++ignoredDepth_; return true;
        case Slot::band:
            // A nested container is one element, whatever it holds: a list of two objects and a
            // number counts as 3.
            ++*frames_.back().bands;
            ++ignoredDepth_;
            return true;
        case Slot::schemaVersion: return false;
        case Slot::library:
            out_.hasLibrary = kind == Kind::object;
            return expect(Kind::object, Role::library);
        case Slot::presets: return expect(Kind::array, Role::presetList);
        case Slot::slotB: return expect(Kind::object, Role::slotBInner);
        case Slot::presetElement: return expect(Kind::object, Role::presetWrap);
        case Slot::preset: return expect(Kind::object, Role::inner);
        case Slot::bands: return expect(Kind::array, Role::bandList);
        }
        return false;
    }

    bool close() {
        // Mirrors the opening side: while something is being skipped, the closing container has no
        // frame to pop.
        if (ignoredDepth_ > 0) {
            --ignoredDepth_;
            return true;
        }
        // Copied before the pop, which destroys the original, because its counts still have to
        // reach the parent.
        const Frame f = frames_.back();
        frames_.pop_back();
        if (frames_.empty()) return true;
        Frame& parent = frames_.back();
        switch (f.role) {
        case Role::bandList: parent.bands = f.bands; break;
        case Role::inner: parent.bands = f.bands; break;
        case Role::slotBInner: out_.slotBBands = f.bands; break;
        case Role::presetWrap:
            // Only the first excess is kept: with a limit of n and presets of n, n + 3 and n + 1
            // bands, the list reports n + 3.
            if (f.bands && *f.bands > static_cast<int64_t>(InputSanitizer::maxBands) && !parent.firstOverlong)
                parent.firstOverlong = f.bands;
            break;
        case Role::presetList: out_.firstOverlongPresetBands = f.firstOverlong; break;
        default: break;
        }
        return true;
    }

    std::vector<Frame> frames_;
    // Number of open containers below the innermost frame that are being skipped; zero while the
    // probe is following the document.
    size_t ignoredDepth_ = 0;
    Outcome out_;
};

bool allFinite(std::initializer_list<double> xs) {
    for (double x : xs)
        if (!std::isfinite(x)) return false;
    return true;
}
bool finiteOrAbsent(const std::optional<double>& x) { return !x || std::isfinite(*x); }

// Absent optional numbers pass; a number that is present must be neither NaN nor infinite.
bool presetIsFinite(const EQPreset& p) {
    if (!std::isfinite(p.preamp) || !finiteOrAbsent(p.balance) || !finiteOrAbsent(p.bassMagicAmount) ||
        !finiteOrAbsent(p.bassMagicCutoffHz))
        return false;
    for (const EQBand& b : p.bands)
        if (!allFinite({b.freq, b.q, b.gain}) || !finiteOrAbsent(b.dynamicRangeDB) ||
            !finiteOrAbsent(b.dynamicThresholdDB))
            return false;
    return true;
}

// Runs on the decoded values before the clean-up, so a non-finite number refuses the backup as a
// whole. A floating-point field added to the bundle is not covered until it is tested here.
bool bundleIsFinite(const TavrixBackupBundle& b) {
    const PresetLibrary& lib = b.presetLibrary;
    for (const NamedPreset& p : lib.presets)
        if (!presetIsFinite(p.preset)) return false;
    if (lib.slotBPreset && !presetIsFinite(*lib.slotBPreset)) return false;
    if (const auto& q = lib.quickEQOffset; q && !allFinite({q->bassDB, q->midDB, q->trebleDB})) return false;
    const MixerConfig& mix = b.mixerConfig;
    for (const auto& [key, rule] : mix.rules) {
        if (!std::isfinite(rule.volume)) return false;
        if (const auto& t = rule.toneTrim; t && !allFinite({t->bassDB, t->midDB, t->trebleDB})) return false;
    }
    if (mix.softwareDeviceVolumes)
        for (const auto& [uid, volume] : *mix.softwareDeviceVolumes)
            if (!std::isfinite(volume)) return false;
    return finiteOrAbsent(mix.duckingDepthDB);
}

} // namespace

namespace {
// One table of keys and members serves both directions, so reading and writing cannot drift apart.
// The count probe spells out "schemaVersion" and "presetLibrary" itself, so renaming either key
// means changing it there too.
constexpr auto bundleFields = [](auto& b, auto&& f) {
    f("schemaVersion", b.schemaVersion);
    f("exportedAtISO8601", b.exportedAtISO8601);
    f("appVersion", b.appVersion);
    f("sourcePlatform", b.sourcePlatform);
    f("presetLibrary", b.presetLibrary);
    f("mixerConfig", b.mixerConfig);
};
} // namespace

TavrixBackupBundle json::Codec<TavrixBackupBundle>::decode(const Value& v, const Path& p) {
    return decodeFields<TavrixBackupBundle>(v, p, bundleFields);
}

json::Value json::Codec<TavrixBackupBundle>::encode(const TavrixBackupBundle& b, const Path& p) {
    return encodeFields(b, p, bundleFields);
}

// Builds a new bundle field by field, so a member added to the struct keeps its default here until
// it is carried over explicitly.
TavrixBackupBundle TavrixBackupBundle::sanitized() const {
    TavrixBackupBundle out;
    // Stamped, not copied: a bundle with another version would come out marked as current, which
    // is why import compares the version before it calls this.
    out.schemaVersion = currentSchemaVersion;
    out.exportedAtISO8601 = InputSanitizer::sanitizeLogLine(exportedAtISO8601, exportedAtLength);
    // A blank time becomes the present one, so cleaning the same undated bundle twice can give
    // different results.
    if (out.exportedAtISO8601.empty()) out.exportedAtISO8601 = iso8601UTC(std::chrono::system_clock::now());
    out.appVersion = InputSanitizer::sanitizeLogLine(appVersion, versionLength);
    if (out.appVersion.empty()) out.appVersion = AppIdentity::version();
    if (sourcePlatform) {
        std::string platform = unicodeLowercased(InputSanitizer::sanitizeLogLine(*sourcePlatform, versionLength));
        // A platform name that is blank after cleaning stays absent, which a restore treats as the
        // same platform.
        if (!platform.empty()) out.sourcePlatform = std::move(platform);
    }
    out.presetLibrary = InputSanitizer::sanitizePresetLibrary(presetLibrary);
    out.mixerConfig = InputSanitizer::sanitizeMixerConfig(mixerConfig);
    return out;
}

std::optional<std::string> TavrixBackupBundle::encode(const TavrixBackupBundle& bundle) {
    try {
        // Cleaning first means the written file has already been through what import will apply. A
        // failure in this step or the next gives none instead of an exception or partial text.
        const auto compact = json::encode(bundle.sanitized());
        if (!compact) return std::nullopt;
        return json::sortedPretty(*compact);
    } catch (const json::EncodeError&) {
        return std::nullopt;
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

Result<TavrixBackupBundle, InputValidationError> TavrixBackupBundle::decodeAndSanitize(std::string_view data) {
    using E = InputValidationError;
    if (data.empty()) return makeErr(E::emptyInput());
    if (static_cast<int64_t>(data.size()) > InputSanitizer::maxImportBytes)
        return makeErr(E::inputTooLarge(static_cast<int64_t>(data.size()), InputSanitizer::maxImportBytes));

    const auto probe = CountProbe::run(data);
    // A missing version compares unequal to the current one, so it is refused together with older
    // and newer versions.
    if (!probe || probe->schemaVersion != currentSchemaVersion) return makeErr(E::malformedJSON());
    constexpr auto maxBands = static_cast<int64_t>(InputSanitizer::maxBands);
    if (probe->hasLibrary) {
        // Reports the real count next to the limit, so an oversized preset is told apart from a
        // file that cannot be read.
        if (probe->firstOverlongPresetBands)
            return makeErr(E::tooManyBands(*probe->firstOverlongPresetBands, maxBands));
        if (probe->slotBBands && *probe->slotBBands > maxBands) return makeErr(E::tooManyBands(*probe->slotBBands, maxBands));
    }

    // The values are built only now, once depth and band counts are known to be within bounds.
    auto decoded = json::parse<TavrixBackupBundle>(data);
    if (!decoded || decoded->schemaVersion != currentSchemaVersion) return makeErr(E::malformedJSON());
    if (!bundleIsFinite(*decoded)) return makeErr(E::nonFiniteValue());
    if (decoded->presetLibrary.presets.empty()) return makeErr(E::malformedJSON());
    // Presets whose ids are blank are dropped by the clean-up; a backup left with none would
    // restore an empty library over the user's presets, so it is refused like an empty one.
    TavrixBackupBundle clean = decoded->sanitized();
    // Needed besides the earlier test: a list with one preset whose id is blank passes that one
    // and is empty only after cleaning.
    if (clean.presetLibrary.presets.empty()) return makeErr(E::malformedJSON());
    return clean;
}

Result<TavrixBackupBundle, InputValidationError> TavrixBackupBundle::readAndDecode(const std::filesystem::path& file) {
    auto data = InputSanitizer::readBoundedDataFile(file, InputSanitizer::maxImportBytes);
    // Read errors go to the caller unchanged. The decoder checks the size again because it can
    // also be called with bytes that did not come from this read.
    if (!data) return makeErr(data.error());
    return decodeAndSanitize(*data);
}

TavrixBackupBundle TavrixBackupBundle::adaptedForRestore(std::string_view targetPlatform) const {
    TavrixBackupBundle out = sanitized();
    // A backup that names no platform is restored in full, like one from the same platform. Case
    // does not matter: "macos" matches a target of "macOS".
    if (!out.sourcePlatform || out.sourcePlatform->empty() ||
        unicodeLowercased(*out.sourcePlatform) == unicodeLowercased(targetPlatform))
        return out;
    // From here on the backup is from another platform: device maps, shortcuts, app scenes and the
    // focused app are removed, while the presets and the remaining mixer settings stay.
    out.presetLibrary.devicePresetMap.reset();
    MixerConfig& mix = out.mixerConfig;
    mix.deviceInputMap.reset();
    mix.hotKeyBindings.reset();
    mix.softwareDeviceVolumes.reset();
    mix.softwareDeviceMutes.reset();
    mix.appSceneRules.reset();
    mix.focusAppKey.reset();
    std::map<std::string, AppMixerRule> rules;
    // Of the rules, only the system one survives, without its output device. If the backup has no
    // such rule, the rule set ends up empty.
    if (auto it = mix.rules.find(std::string(systemRuleKey)); it != mix.rules.end()) {
        AppMixerRule system = it->second;
        system.outputDeviceUID.reset();
        rules.emplace(it->first, std::move(system));
    }
    // Assigned last because the iterator above points into the map being replaced.
    mix.rules = std::move(rules);
    return out;
}

bool TavrixBackupBundle::isForeignPlatformForMacOS() const {
    if (!sourcePlatform) return false;
    // Works on the stored text, which may not have been cleaned, so it trims and lowercases for
    // itself. An absent or blank platform does not count as foreign.
    const std::string trimmed = trimmingWhitespaceAndNewlines(*sourcePlatform);
    return !trimmed.empty() && unicodeLowercased(trimmed) != currentPlatform;
}

} // namespace tavrix
