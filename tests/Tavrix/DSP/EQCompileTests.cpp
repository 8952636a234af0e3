/*
 * Checks how updateEQParameters compiles a preset and the settings around it into the DSPParamSlot
 * that the render takes. A test fills a Compile, passes it to compile() and reads the result
 * through published(), which empties the mailbox; the last test hands the slot to
 * takePendingDSPSlot instead. The processor keeps state between compiles: the table of band keys,
 * the next key, the last epoch, the software master and the rate of the mixer tones. Tests that
 * compile twice on one processor depend on that state.
 */
#include "Tavrix/DSP/DSPProcessor.hpp"
#include "Tavrix/DSP/SVFDesign.hpp"
#include "SVFMagnitude.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tavrix;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double fs = 48000;

/// The optional and defaulted arguments of one compile, so each test names only what it varies.
struct Compile {
    bool eqBypass = false;
    std::optional<UUID> soloBandID;
    std::optional<CrossfeedMode> crossfeed;
    double sampleRate = fs;
    double loudnessAmount = 0;
    QuickEQOffset quickEQ;
    std::optional<double> softwareMasterGain;
    std::optional<bool> softwareMasterMuted;
    std::optional<std::uint64_t> epoch;

    // The comma operator does the assignment first and then yields *this, so the setters can be
    // chained in one expression.
    Compile& bypass(bool v) { return eqBypass = v, *this; }
    Compile& solo(std::optional<UUID> v) { return soloBandID = v, *this; }
    Compile& mode(CrossfeedMode v) { return crossfeed = v, *this; }
    Compile& rate(double v) { return sampleRate = v, *this; }
    Compile& loudness(double v) { return loudnessAmount = v, *this; }
    Compile& quick(QuickEQOffset v) { return quickEQ = v, *this; }
    Compile& master(double gain, bool muted) { return softwareMasterGain = gain, softwareMasterMuted = muted, *this; }
    Compile& masterGain(double v) { return softwareMasterGain = v, *this; }
    Compile& at(std::uint64_t v) { return epoch = v, *this; }
};

bool compile(DSPProcessor& p, const EQPreset& preset, const Compile& c = Compile()) {
    // The 96 is the bass cutoff used when the preset does not set one.
    return p.updateEQParameters(preset, c.eqBypass, c.soloBandID, false, false, c.crossfeed, c.sampleRate,
                                c.loudnessAmount, c.quickEQ, 96, c.softwareMasterGain, c.softwareMasterMuted,
                                c.epoch);
}

/// What the render would take next.
const DSPParamSlot& published(DSPProcessor& p) {
    const DSPParamSlot* slot = p.dspMailbox.take();
    EXPECT_NE(slot, nullptr) << "nothing was published";
    return slot ? *slot : p.dspMailbox.readerSlot();
}

EQBand band(FilterType type, double freq, double gain, bool enabled = true) {
    EQBand b;
    // Keys are assigned by id, so each call makes a band the processor has not seen. To edit a
    // band, change a copy and keep its id.
    b.id = UUID::random();
    b.type = type;
    b.freq = freq;
    b.q = 1;
    b.gain = gain;
    b.enabled = enabled;
    return b;
}

EQPreset presetWith(std::vector<EQBand> bands, double preamp = 0) {
    EQPreset p;
    p.preamp = preamp;
    p.bands = std::move(bands);
    return p;
}

// Evaluates at the file's fs, so it fits only slots compiled at 48000 Hz.
double responseDB(const SVFCoeffs& c, double f) { return test::svfMagnitudeDB(c, f, fs); }

double dB(double linear) { return 20 * std::log10(linear); }

} // namespace

TEST(EQCompile, LoudnessLiftsBothShelvesByTheAmountAndLowersTheMasterByFourAndAnEighthDBPerUnit) {
    struct Row {
        double amount;
        bool active;
        double bassDB, airDB, masterDB;
    };
    // The amount is limited to 1, so 3 gives the same row as 1.0. At 0.5 each figure halves: 5.5
    // to 2.75, 2.4 to 1.2 and -4.125 to -2.0625. An amount of 0.01 or NaN switches the stage off,
    // and then the master is not lowered either.
    const Row rows[] = {
        {1.0, true, 5.5, 2.4, -4.125},
        {0.5, true, 2.75, 1.2, -2.0625},
        {0.01, false, 0, 0, 0},
        {kNaN, false, 0, 0, 0},
        {3, true, 5.5, 2.4, -4.125},
    };
    for (const Row& r : rows) {
        DSPProcessor p;
        ASSERT_TRUE(compile(p, presetWith({}), Compile().loudness(r.amount)));
        const DSPParamSlot& s = published(p);
        EXPECT_EQ(s.loudnessActive, r.active) << r.amount;
        EXPECT_NEAR(dB(s.gainL), r.masterDB, 1e-9) << r.amount;
        EXPECT_NEAR(dB(s.gainR), r.masterDB, 1e-9) << r.amount;
        if (!r.active) {
            EXPECT_EQ(s.loudnessLow, SVFCoeffs::identity);
            EXPECT_EQ(s.loudnessHigh, SVFCoeffs::identity);
            continue;
        }
        // A shelf has its full gain far from its corner and half of it at the corner, which
        // pins both the gain and the corner frequency.
        EXPECT_NEAR(responseDB(s.loudnessLow, 2), r.bassDB, 0.01) << r.amount;
        EXPECT_NEAR(responseDB(s.loudnessLow, 78), r.bassDB / 2, 1e-6) << r.amount;
        EXPECT_NEAR(responseDB(s.loudnessLow, 20000), 0, 0.01) << r.amount;
        // 23990 Hz lies just under the 24000 Hz Nyquist limit, as far above the corner as can be
        // measured.
        EXPECT_NEAR(responseDB(s.loudnessHigh, 23990), r.airDB, 0.01) << r.amount;
        EXPECT_NEAR(responseDB(s.loudnessHigh, 10500), r.airDB / 2, 1e-6) << r.amount;
        EXPECT_NEAR(responseDB(s.loudnessHigh, 20), 0, 0.01) << r.amount;
    }
}

TEST(EQCompile, BypassOrAnySoloRequestSwitchesLoudnessAndQuickEQOffButOnlyAFoundSoloBandStopsTheBass) {
    EQBand b = band(FilterType::peaking, 1000, 6);
    EQPreset preset = presetWith({b});
    preset.bassMagicAmount = 0.5;
    struct Row {
        const char* what;
        bool eqBypass;
        std::optional<UUID> solo;
        bool stagesOn, bassOn, soloActive;
    };
    // The second row separates a solo request from a solo that took effect: an unknown id already
    // stops loudness and Quick EQ, but the bass plays on and soloActive stays false. In the last
    // row bypass wins over the solo, so soloActive is false as well.
    const Row rows[] = {
        {"plain", false, std::nullopt, true, true, false},
        {"solo id matching no band", false, UUID::random(), false, true, false},
        {"solo of a band", false, b.id, false, false, true},
        {"bypass with a solo id", true, b.id, false, false, false},
    };
    for (const Row& r : rows) {
        DSPProcessor p;
        compile(p, preset,
                Compile().bypass(r.eqBypass).solo(r.solo).loudness(1).quick({3, 0, 0}));
        const DSPParamSlot& s = published(p);
        EXPECT_EQ(s.loudnessActive, r.stagesOn) << r.what;
        EXPECT_EQ(s.quickEQActive, r.stagesOn) << r.what;
        EXPECT_EQ(s.bassMagicAmount, r.bassOn ? 0.5 : 0) << r.what;
        EXPECT_EQ(s.soloActive, r.soloActive) << r.what;
        // The band is compiled in each row, under bypass too, so that its coefficients are at hand
        // when bypass ends.
        EXPECT_EQ(s.bandCount, 1) << r.what;
        EXPECT_EQ(s.bypass, r.eqBypass) << r.what;
        // With loudness off there is no headroom either.
        EXPECT_NEAR(dB(s.gainL), r.stagesOn ? -4.125 : 0, 1e-9) << r.what;
    }
}

TEST(EQCompile, QuickEQDesignsOnlyTheZonesOutsideTheDeadZoneAfterNormalising) {
    DSPProcessor p;
    // One zone for each case: 6.04 is rounded to 6.0, 0.04 rounds to nothing and leaves the
    // identity, and -20 is cut to -12.
    compile(p, presetWith({}), Compile().quick({6.04, 0.04, -20}));
    const DSPParamSlot& s = published(p);
    EXPECT_TRUE(s.quickEQActive);
    EXPECT_EQ(s.quickEQMid, SVFCoeffs::identity);
    EXPECT_NEAR(responseDB(s.quickEQBass, 2), 6.0, 0.01) << "6.04 dB rounds to 6.0";
    EXPECT_NEAR(responseDB(s.quickEQBass, 100), 3.0, 1e-6);
    EXPECT_NEAR(responseDB(s.quickEQTreble, 23990), -12, 0.05) << "-20 dB is limited to -12";
    EXPECT_NEAR(responseDB(s.quickEQTreble, 8500), -6, 1e-6);

    DSPProcessor q;
    // With no zone left after normalising, the whole stage is off, and a NaN offset counts as 0.
    compile(q, presetWith({}), Compile().quick({0.04, -0.04, kNaN}));
    EXPECT_FALSE(published(q).quickEQActive);
}

TEST(EQCompile, BalanceTakesGainFromTheOppositeSideOfThePreampGain) {
    const double G = std::pow(10.0, -3.0 / 20);
    // A positive balance lowers the left side and a negative one the right: 0.5 gives 1 - 0.5 on
    // the left, -0.25 gives 1 - 0.25 on the right. Values are limited to -1...1, so 2 silences the
    // left, and an absent or NaN balance is the centre.
    const std::pair<std::optional<double>, std::pair<double, double>> rows[] = {
        {0.5, {0.5, 1}}, {-1, {1, 0}}, {2, {0, 1}}, {-0.25, {1, 0.75}}, {std::nullopt, {1, 1}}, {kNaN, {1, 1}},
    };
    for (const auto& [balance, gains] : rows) {
        DSPProcessor p;
        EQPreset preset = presetWith({}, -3);
        preset.balance = balance;
        compile(p, preset);
        const DSPParamSlot& s = published(p);
        EXPECT_NEAR(s.gainL, gains.first * G, 1e-12) << balance.value_or(-99);
        EXPECT_NEAR(s.gainR, gains.second * G, 1e-12) << balance.value_or(-99);
    }
}

TEST(EQCompile, ASoloedBandIsAuditionedAloneAtThePreampButNeverAboveUnity) {
    // The gain is the preamp in linear form, capped at 1: -6 dB gives about 0.501, while 6 and 20
    // dB both give 1.
    const std::pair<double, double> rows[] = {{6, 1.0}, {-6, std::pow(10.0, -6.0 / 20)}, {20, 1.0}};
    for (const auto& [preamp, gain] : rows) {
        DSPProcessor p;
        EQBand soloed = band(FilterType::lowshelf, 100, 4, false);
        EQPreset preset = presetWith({band(FilterType::peaking, 3000, 5), soloed}, preamp);
        // Full right balance would silence the left channel and loudness would cost 4.125 dB, so
        // equal gains at the expected value show that soloing ignores both.
        preset.balance = 1;
        compile(p, preset, Compile().solo(soloed.id).loudness(1));
        const DSPParamSlot& s = published(p);
        EXPECT_EQ(s.gainL, gain) << preamp;
        EXPECT_EQ(s.gainR, gain) << preamp << ": balance is ignored while soloing";
        ASSERT_EQ(s.bandCount, 1);
        // Band keys stay below 2^62, so bit 63 cannot clash with one. With a key of its own the
        // audition filter gets its own slot on the take side and fades against the band's normal
        // filter, instead of gliding from one shape to the other.
        EXPECT_EQ(s.bandKeys[0], p.bandUUIDToKey.at(soloed.id) | (std::uint64_t(1) << 63));
        EXPECT_EQ(s.coeffs[0], makeSoloAuditionSVFCoeffs(soloed, fs)) << "a disabled band can be auditioned";
        EXPECT_FALSE(s.dynamicSpecs[0].active);
    }
}

TEST(EQCompile, OnlyBandsThatActInTheDSPTakeEntriesAndEachKeepsItsPresetPosition) {
    std::vector<EQBand> bands;
    for (int i = 0; i < 40; ++i) bands.push_back(band(FilterType::peaking, 100 + 50 * i, 3));
    bands[3].enabled = false;
    bands[4].gain = 0; // a dynamic band takes a filter even at 0 dB static gain
    bands[4].dynamicRangeDB = -6;
    bands[6].gain = 0.0005; // neutral
    DSPProcessor p;
    compile(p, presetWith(bands));
    const DSPParamSlot& s = published(p);

    // The limit counts preset positions before any band is dropped: 32 less positions 3 and 6
    // leaves 30. Positions 32 to 39 do not move up into the freed entries.
    EXPECT_EQ(s.bandCount, 30) << "the first 32 positions, less the disabled and the neutral band";
    // Entry and position drift apart with each dropped band: entry 3 is position 4 because 3 is
    // disabled, and entry 5 is position 7 because 6 is neutral too.
    EXPECT_EQ(s.dynamicSpecs[2].presetBandIndex, 2);
    EXPECT_EQ(s.dynamicSpecs[3].presetBandIndex, 4);
    EXPECT_TRUE(s.dynamicSpecs[3].active);
    EXPECT_EQ(s.coeffs[3], makeDynamicGainSVFCoeffs(s.dynamicSpecs[3], 0));
    EXPECT_EQ(s.dynamicSpecs[4].presetBandIndex, 5);
    EXPECT_EQ(s.dynamicSpecs[5].presetBandIndex, 7);
    EXPECT_EQ(s.coeffs[5], makeBandSVFCoeffs(bands[7], fs));
    EXPECT_EQ(s.dynamicSpecs[29].presetBandIndex, 31);
    // Entries past the count are reset to key 0, which no band is given, and to the identity
    // filter.
    EXPECT_EQ(s.bandKeys[30], 0u);
    EXPECT_EQ(s.coeffs[30], SVFCoeffs::identity);
    EXPECT_EQ(s.bandKeys[3], p.bandUUIDToKey.at(bands[4].id));
}

TEST(EQCompile, ABandKeepsItsKeyThroughEditsAndPresetsAndNewBandsGetFreshOnes) {
    DSPProcessor p;
    EQBand a = band(FilterType::peaking, 500, 4), b = band(FilterType::highshelf, 8000, 2);
    compile(p, presetWith({a, b}));
    // A copy, since the mailbox may reuse this slot once the next compile is published.
    const DSPParamSlot first = published(p);
    EXPECT_EQ(first.bandKeys[0], 2u);
    EXPECT_EQ(first.bandKeys[1], 3u);

    a.gain = -7;
    const EQBand c = band(FilterType::lowshelf, 80, 3);
    compile(p, presetWith({c, a}));
    const DSPParamSlot& second = published(p);
    // c comes first in the preset and is new, so it gets the next unused key, 4; keys follow the
    // order of first sight and not the position.
    EXPECT_EQ(second.bandKeys[0], 4u);
    EXPECT_EQ(second.bandKeys[1], 2u) << "an edited band keeps its key wherever it sits";

    // Keys wrap below 2^62 and never hand out 0.
    const std::pair<std::uint64_t, std::pair<std::uint64_t, std::uint64_t>> wraps[] = {
        {(std::uint64_t(1) << 62) - 1, {(std::uint64_t(1) << 62) - 1, 2}},
        {0, {2, 3}},
        {std::uint64_t(1) << 62, {2, 3}},
    };
    for (const auto& [next, expected] : wraps) {
        DSPProcessor w;
        w.nextBandKey = next;
        compile(w, presetWith({band(FilterType::peaking, 500, 4)}));
        EXPECT_EQ(published(w).bandKeys[0], expected.first) << next;
        EXPECT_EQ(w.nextBandKey, expected.second) << next;
    }
}

TEST(EQCompile, TheKeyTableIsCutToTheCurrentPresetOnceItHolds257Ids) {
    DSPProcessor p;
    const EQBand kept = band(FilterType::peaking, 500, 4);
    EQBand disabled = band(FilterType::peaking, 700, 4, false);
    for (int i = 0; i < 255; ++i) p.bandUUIDToKey.emplace(UUID::random(), 1000 + i);
    compile(p, presetWith({kept, disabled}));
    // 255 filler ids plus kept make 256. The disabled band takes no filter and so is never given a
    // key.
    EXPECT_EQ(p.bandUUIDToKey.size(), 256u) << "below the limit nothing is pruned";
    compile(p, presetWith({kept, band(FilterType::peaking, 900, 4), disabled}));
    // The new band brings the table to 257, which triggers the cut. Of the preset's three ids only
    // two have keys to keep, the disabled one having none.
    EXPECT_EQ(p.bandUUIDToKey.size(), 2u) << "only the ids of the preset's bands survive";
    EXPECT_EQ(p.bandUUIDToKey.at(kept.id), 2u) << "a surviving band keeps its key";
}

TEST(EQCompile, AStaleEpochChangesNothingAndAnEqualOneIsAppliedAgain) {
    DSPProcessor p;
    EXPECT_TRUE(compile(p, presetWith({}, -6), Compile().at(7)));
    // Empties the mailbox. Without this take, the check for null below would find the first slot
    // still waiting.
    published(p);
    EXPECT_FALSE(compile(p, presetWith({}, -12), Compile().at(5)));
    EXPECT_EQ(p.dspMailbox.take(), nullptr) << "nothing published";
    EXPECT_EQ(p.writerLastAppliedDSPEpoch, 7u);
    // The shadow must be untouched as well, or the next publication would carry the rejected -12
    // dB along.
    EXPECT_NEAR(dB(p.dspShadow().gainL), -6, 1e-9);
    // An epoch equal to the last one applied is accepted, so only a lower number is turned away.
    EXPECT_TRUE(compile(p, presetWith({}, -12), Compile().at(7)));
    EXPECT_NEAR(dB(published(p).gainL), -12, 1e-9);
}

TEST(EQCompile, ScalarSettingsAndTheSoftwareMasterWhichAbsentArgumentsLeaveAlone) {
    DSPProcessor p;
    EQPreset preset = presetWith({}, 0);
    preset.crossfeed = CrossfeedMode::gentle;
    // A rate of 500000 is limited to 384000. The master values given here are what the next
    // compile, which passes none, must leave in place.
    compile(p, preset, Compile().rate(500000).master(0.25, true));
    const DSPParamSlot& s = published(p);
    EXPECT_TRUE(s.limiter) << "absent counts as on";
    EXPECT_EQ(s.crossfeed, CrossfeedMode::gentle) << "no argument: the preset's mode";
    EXPECT_EQ(s.sampleRate, 384000);
    EXPECT_EQ(s.softwareMasterGain, 0.25);
    EXPECT_TRUE(s.softwareMasterMuted);
    EXPECT_EQ(s.bassMagicCutoffHz, 96);

    preset.limiterEnabled = false;
    preset.bassMagicCutoffHz = 20;
    // The mode passed in wins over the preset's gentle, and a NaN rate falls back to 48000.
    compile(p, preset, Compile().mode(CrossfeedMode::off).rate(kNaN));
    const DSPParamSlot& t = published(p);
    EXPECT_FALSE(t.limiter);
    EXPECT_EQ(t.crossfeed, CrossfeedMode::off);
    EXPECT_EQ(t.sampleRate, 48000);
    EXPECT_EQ(t.softwareMasterGain, 0.25);
    EXPECT_TRUE(t.softwareMasterMuted);
    EXPECT_EQ(t.bassMagicCutoffHz, 55);

    // A NaN gain is not treated as absent: it replaces the stored 0.25 by unity.
    compile(p, preset, Compile().masterGain(kNaN));
    EXPECT_EQ(published(p).softwareMasterGain, 1);
}

TEST(EQCompile, ARateChangeOfMoreThanOneHertzRedesignsTheTonesAndRepublishesTheMixer) {
    DSPProcessor p;
    p.updateMixerShadow(std::nullopt, [](MixerShadow& w) {
        w.slotCount = 2;
        // The trims are stored next to the finished filters so that the tones can be designed
        // again when the rate changes.
        w.slotToneTrims[1] = {0, 4, 0};
        w.slotTones[1] = makeSlotToneSpec(0, 4, 0, 48000);
    });
    // Takes the setup's own publication, so that a mixer slot seen in the loop can only come from
    // a rate change.
    ASSERT_NE(p.mixerMailbox.take(), nullptr);

    // 44100.5 is half a hertz from the rate the tones were designed for, so nothing is published
    // and the stored rate stays 44100. The step to 48000 exceeds one hertz and redesigns them.
    const std::tuple<double, bool, double> steps[] = {{44100, true, 44100}, {44100.5, false, 44100},
                                                      {48000, true, 48000}};
    for (const auto& [rate, republished, toneRate] : steps) {
        compile(p, presetWith({}), Compile().rate(rate));
        const MixerParamSlot* mixer = p.mixerMailbox.take();
        EXPECT_EQ(mixer != nullptr, republished) << rate;
        EXPECT_EQ(p.mixerShadow().toneSampleRate, toneRate) << rate;
        if (mixer) {
            EXPECT_EQ(mixer->slotTones[1], makeSlotToneSpec(0, 4, 0, rate));
            EXPECT_EQ(mixer->slotTones[0], SlotToneSpec::neutral);
            EXPECT_EQ(mixer->warmDuckingLPF, p.mixerShadow().warmDuckingLPF);
        }
    }
}

TEST(EQCompile, CompiledSettingsReachTheTakeSideCrossfeedGlidesAndAReplacedBandFadesOnItsOwnSlot) {
    DSPProcessor p;
    const EQBand a = band(FilterType::peaking, 500, 6), b = band(FilterType::peaking, 2000, -4);
    // published() is not used in this test, because it would take the slot out of the mailbox
    // before takePendingDSPSlot could see it.
    compile(p, presetWith({a}), Compile().mode(CrossfeedMode::gentle));
    p.takePendingDSPSlot(); // the first take snaps
    EXPECT_EQ(p.renderState().cfCurBleed, 0.17);
    EXPECT_EQ(p.renderState().svfCurrentCoeffs[0], makeBandSVFCoeffs(a, fs));

    compile(p, presetWith({b}), Compile().mode(CrossfeedMode::studio));
    p.takePendingDSPSlot();
    EXPECT_EQ(p.renderState().cfTgtDirectHF, 0.995);
    EXPECT_EQ(p.renderState().cfTgtDirectLF, 0.735);
    EXPECT_EQ(p.renderState().cfTgtBleed, 0.265);
    EXPECT_EQ(p.renderState().cfCurBleed, 0.17) << "glides, does not jump";
    EXPECT_EQ(p.renderState().cfRampRemaining, 864);

    EXPECT_EQ(p.renderState().svfSlotKeys[0], p.bandUUIDToKey.at(a.id)) << "A keeps its slot while it fades";
    // Bit 0 cleared means that A's slot is no longer wanted, yet activeSlotMask below still holds
    // it, because the slot must run until its fade is over.
    EXPECT_EQ(p.renderState().targetActiveMask & 1u, 0u);
    EXPECT_TRUE(p.renderState().svfTargetCoeffs[0].isIdentity());
    EXPECT_EQ(p.renderState().svfTargetCoeffs[0].g, makeBandSVFCoeffs(a, fs).g) << "to its own neutral form";
    EXPECT_EQ(p.renderState().svfRampRemaining[0], 384);
    EXPECT_EQ(p.renderState().svfSlotKeys[1], p.bandUUIDToKey.at(b.id));
    EXPECT_EQ(p.renderState().svfTargetCoeffs[1], makeBandSVFCoeffs(b, fs));
    EXPECT_TRUE(p.renderState().svfCurrentCoeffs[1].isIdentity()) << "B fades in from its neutral form";
    EXPECT_EQ(p.renderState().activeSlotMask, 0b11u);
}
