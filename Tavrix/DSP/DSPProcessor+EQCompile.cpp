// The writer side's compilation of the equalizer settings into the DSP parameter slot. All
// filter design happens here, off the audio thread, so the render only glides between ready
// coefficient sets. Main thread.

#include "Tavrix/DSP/DSPProcessor.hpp"
#include "Tavrix/DSP/FixedBandDesign.hpp"
#include "Tavrix/DSP/RenderRateConstants.hpp"
#include "Tavrix/DSP/SVFDesign.hpp"
#include "Tavrix/DSP/WarmDuckingFilter.hpp"
#include "TavrixShared/Model/EQDSPConstants.hpp"
#include "TavrixShared/Model/FilterMath.hpp"

#include <cmath>
#include <unordered_set>

namespace tavrix {

namespace {

// Ordinary band keys stay below 2^62, which leaves bit 63 free: OR-ing in the solo bit can never
// turn one band's key into another ordinary key.
constexpr std::uint64_t keyLimit = std::uint64_t(1) << 62;
/// The audition filter's key: never the band's own, so soloing never reuses its filter slot.
constexpr std::uint64_t soloKeyBit = std::uint64_t(1) << 63;
/// Past this many ids the key table is cut back to the current preset's bands.
constexpr std::size_t keyTablePruneSize = 257;

// std::clamp passes a NaN through, since every comparison with it is false, so a value has to go
// through here before it is clamped. An infinity also becomes the fallback, not the nearer limit.
double finiteOr(double v, double fallback) { return std::isfinite(v) ? v : fallback; }

} // namespace

// An id keeps its key for as long as it stays in the table, so a band that is edited or moved is
// published under the same key. An id that was pruned and comes back gets a new one. The table and
// the counter are writer state: updateEQParameters calls this with writerLock held.
std::uint64_t DSPProcessor::bandKey(const UUID& id) {
    if (const auto it = bandUUIDToKey.find(id); it != bandUUIDToKey.end()) return it->second;
    // A counter outside 1 to 2^62 - 1 restarts at 2, so no key is ever 0, the value that stands
    // for no band.
    const std::uint64_t key = nextBandKey >= 1 && nextBandKey < keyLimit ? nextBandKey : 2;
    nextBandKey = key <= keyLimit - 2 ? key + 1 : 2;
    bandUUIDToKey.emplace(id, key);
    return key;
}

// Reads toneSampleRate from the shadow, so the caller must store the new rate first, and must
// publish afterwards if the render is to get the result. Entries from slotCount on are designed
// flat so that no earlier tone lingers in them.
void DSPProcessor::redesignTonesForToneSampleRate() {
    MixerShadow& m = mixerShadow_;
    m.warmDuckingLPF = makeWarmDuckingLPF(m.toneSampleRate);
    for (int i = 0; i < maxAppSlots; ++i) {
        const AppToneTrim trim = i < m.slotCount ? m.slotToneTrims[i] : AppToneTrim::flat();
        m.slotTones[i] = makeSlotToneSpec(trim.bassDB, trim.midDB, trim.trebleDB, m.toneSampleRate);
    }
}

// Works out gains and amounts from the arguments alone, then takes the lock, fills the shadow slot
// and publishes it. Returns false only for an epoch older than the last one applied, with nothing
// changed. An absent master gain or mute keeps the shadow's value, while an absent crossfeed falls
// back to the preset's.
bool DSPProcessor::updateEQParameters(const EQPreset& preset, bool eqBypass, std::optional<UUID> soloBandID,
                                      bool captureSpectrum, bool isBluetoothOutput,
                                      std::optional<CrossfeedMode> crossfeed, double sampleRate,
                                      double loudnessAmount, const QuickEQOffset& quickEQOffset,
                                      double defaultBassMagicCutoffHz, std::optional<double> softwareMasterGain,
                                      std::optional<bool> softwareMasterMuted, std::optional<std::uint64_t> epoch) {
    const double fs = clampRenderSampleRate(sampleRate);
    const double amount = std::clamp(finiteOr(loudnessAmount, 0), 0.0, 1.0);
    const QuickEQOffset quick{normalizeTrimDB(quickEQOffset.bassDB), normalizeTrimDB(quickEQOffset.midDB),
                              normalizeTrimDB(quickEQOffset.trebleDB)};
    // The request alone switches loudness and the quick EQ off; the audition further down also
    // needs the id to match a considered band.
    const bool soloRequested = soloBandID.has_value();

    // Loudness follows the master volume through the amount; its bass boost would eat
    // headroom, so the master gain comes down by three quarters of it.
    const bool loudnessActive = !eqBypass && !soloRequested && amount > 0.01;
    const EQDSPConstants::LoudnessBoost loudness = EQDSPConstants::loudnessBoostDB(amount);
    const double headroomDB = loudnessActive ? EQDSPConstants::loudnessHeadroomDB(loudness.bassDB) : 0.0;

    // The dead zone is 0.05 dB either way: an offset of 0.04 dB counts as flat.
    const auto audible = [](double db) { return std::fabs(db) > 0.05; };
    const bool quickActive =
        !eqBypass && !soloRequested && (audible(quick.bassDB) || audible(quick.midDB) || audible(quick.trebleDB));

    const double preampDB = std::clamp(finiteOr(preset.preamp, 0), -24.0, 12.0);
    // Decibels add before the conversion: a preamp of -6 dB with loudness off gives 10^(-0.3),
    // about 0.501.
    const double masterGain = std::pow(10.0, (headroomDB + preampDB) / 20);
    const double balance = preset.effectiveBalance();
    // Balance only ever lowers the opposite channel: 0.25 leaves the right gain alone and scales
    // the left by 0.75, and -0.25 does the reverse.
    const double gainL = masterGain * (1 - std::clamp(balance, 0.0, 1.0));
    const double gainR = masterGain * (1 + std::clamp(balance, -1.0, 0.0));

    // Caps both the solo search and the band loop, so bands past maxBands are neither auditioned
    // nor published.
    const std::size_t consideredBands = std::min<std::size_t>(preset.bands.size(), maxBands);
    const EQBand* soloBand = nullptr;
    if (soloBandID) {
        for (std::size_t i = 0; i < consideredBands && !soloBand; ++i) {
            if (preset.bands[i].id == *soloBandID) soloBand = &preset.bands[i];
        }
    }

    double bassAmount = 0;
    if (!eqBypass && !soloBand && preset.bassMagicAmount && std::isfinite(*preset.bassMagicAmount)) {
        bassAmount = std::clamp(*preset.bassMagicAmount, 0.0, 1.0);
        // An amount at the threshold itself still counts as off.
        if (bassAmount <= EQPreset::bassMagicActivationThreshold) bassAmount = 0;
    }
    // The preset's cutoff wins, then the caller's default, then the constant; a value that is not
    // finite falls through to the next. The clamp applies to whichever was chosen, so 200 Hz
    // becomes 130.
    double bassCutoff = EQPreset::defaultBassMagicCutoffHz;
    if (preset.bassMagicCutoffHz && std::isfinite(*preset.bassMagicCutoffHz)) {
        bassCutoff = *preset.bassMagicCutoffHz;
    } else if (std::isfinite(defaultBassMagicCutoffHz)) {
        bassCutoff = defaultBassMagicCutoffHz;
    }
    bassCutoff = std::clamp(bassCutoff, 55.0, 130.0);

    // Held to the end, because the epoch, the key table, both shadows and the publishing order are
    // shared between writers.
    std::lock_guard hold(writerLock);
    if (epoch) {
        // Checked before the first write to the shadow, so a late update leaves no trace. An equal
        // epoch is applied again, and a call without one skips the check and leaves the recorded
        // epoch as it is.
        if (*epoch < writerLastAppliedDSPEpoch) return false;
        writerLastAppliedDSPEpoch = *epoch;
    }

    DSPParamSlot& d = dspShadow_;
    MixerShadow& m = mixerShadow_;
    d.bypass = eqBypass;
    d.limiter = preset.effectiveLimiterEnabled();
    d.isBluetoothOutput = isBluetoothOutput;
    d.crossfeed = crossfeed.value_or(preset.effectiveCrossfeed());
    d.bassMagicAmount = bassAmount;
    d.bassMagicCutoffHz = bassCutoff;
    if (softwareMasterGain) d.softwareMasterGain = std::clamp(finiteOr(*softwareMasterGain, 1), 0.0, 1.0);
    if (softwareMasterMuted) d.softwareMasterMuted = *softwareMasterMuted;
    d.captureSpectrum = captureSpectrum;
    d.sampleRate = fs;
    d.loudnessActive = loudnessActive;

    // Back to the identity first, so a stage that has just been switched off does not keep its
    // last design in the slot.
    d.loudnessLow = d.loudnessHigh = SVFCoeffs::identity;
    if (loudnessActive) {
        d.loudnessLow = makeFixedBandSVFCoeffs("LoudLow", FilterType::lowshelf, 78, 0.68, loudness.bassDB, true, fs);
        d.loudnessHigh =
            makeFixedBandSVFCoeffs("LoudHigh", FilterType::highshelf, 10500, 0.7, loudness.airDB, true, fs);
    }

    d.quickEQActive = quickActive;
    d.quickEQBass = d.quickEQMid = d.quickEQTreble = SVFCoeffs::identity;
    if (quickActive) {
        // A zone within the dead zone is designed disabled, which makes it the identity.
        d.quickEQBass = makeFixedBandSVFCoeffs("QBass", FilterType::lowshelf, QuickEQOffset::bassFreqHz,
                                                   QuickEQOffset::bassQ, quick.bassDB, audible(quick.bassDB), fs);
        d.quickEQMid = makeFixedBandSVFCoeffs("QMid", FilterType::peaking, QuickEQOffset::midFreqHz,
                                                  QuickEQOffset::midQ, quick.midDB, audible(quick.midDB), fs);
        d.quickEQTreble =
            makeFixedBandSVFCoeffs("QAir", FilterType::highshelf, QuickEQOffset::trebleFreqHz,
                                   QuickEQOffset::trebleQ, quick.trebleDB, audible(quick.trebleDB), fs);
    }

    if (soloBand && !eqBypass) {
        // The audition plays the band's region alone at the preamp, never louder than unity:
        // no balance, no loudness headroom.
        d.soloActive = true;
        // A preamp of +6 dB would give 1.995 and is held at 1, while -6 dB passes as 0.501.
        d.gainL = d.gainR = std::min(std::pow(10.0, preampDB / 20), 1.0);
        d.bandCount = 1;
        d.bandKeys[0] = bandKey(soloBand->id) | soloKeyBit;
        d.coeffs[0] = makeSoloAuditionSVFCoeffs(*soloBand, fs);
        d.dynamicSpecs[0] = DynamicBandSpec::inactive;
    } else {
        d.soloActive = false;
        d.gainL = gainL;
        d.gainR = gainR;
        int n = 0;
        for (std::size_t i = 0; i < consideredBands; ++i) {
            const EQBand& band = preset.bands[i];
            // Skipped bands leave no gap: with the second of three bands inactive, the third lands
            // in entry 1, though its spec is still made with its preset index 2. The key, not the
            // entry, identifies a band from one publish to the next.
            if (!isBandActiveInDSP(band)) continue;
            const DynamicBandSpec spec = makeDynamicBandSpec(band, int(i), fs);
            d.bandKeys[n] = bandKey(band.id);
            d.dynamicSpecs[n] = spec;
            // A dynamic band's filter is designed from its spec at the static gain, a static
            // band's from the band itself.
            d.coeffs[n] = spec.active ? makeDynamicGainSVFCoeffs(spec, spec.staticGainDB)
                                          : makeBandSVFCoeffs(band, fs);
            ++n;
        }
        d.bandCount = n;
    }

    // Runs after the keys above were handed out, so the preset's bands keep theirs. The counter is
    // not reset, so new ids do not take over the keys just dropped.
    if (bandUUIDToKey.size() >= keyTablePruneSize) {
        std::unordered_set<UUID> current;
        for (const EQBand& band : preset.bands) current.insert(band.id);
        std::erase_if(bandUUIDToKey, [&](const auto& entry) { return !current.contains(entry.first); });
    }

    normalizeDSPShadow();
    publishDSPSlot();

    // Rate differences of up to 1 Hz keep the existing tone designs. The new rate is stored before
    // the redesign, which reads it from the shadow.
    if (std::fabs(fs - m.toneSampleRate) > 1.0) {
        m.toneSampleRate = fs;
        redesignTonesForToneSampleRate();
        const bool anyTone = std::any_of(m.slotTones.begin(), m.slotTones.end(),
                                         [](const SlotToneSpec& t) { return t.active; });
        // With no active tone and no warm ducking in effect, the new designs change nothing
        // audible and simply wait in the shadow for a later mixer publish.
        if (anyTone || (m.slotDuckedMask != 0 && m.warmDuckingEnabled)) publishMixerSlot();
    }
    return true;
}

} // namespace tavrix
