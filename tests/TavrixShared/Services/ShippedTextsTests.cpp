/*
 * Checks that the string tables shipped in two bundles, the key catalog in the code and the places
 * that look texts up all agree. The first test reads the tables directly with StringTable and
 * judges their keys with isTableKey. The other two go through the localized lookup, so they first
 * point Bundle's static main path at a bundle and set it to nullopt when they finish. One formats
 * keys with sample arguments; the other collects key names by scanning the C++ sources on disk, so
 * the source tree has to be present when the tests run.
 */
#include "Platform/Bundle/Bundle.hpp"
#include "Platform/Bundle/StringTable.hpp"
#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixShared/Support/Unicode.hpp"
#include "TestSupport/TestPaths.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

using namespace tavrix;
namespace fs = std::filesystem;

namespace {

// Accepts three shapes of key: a catalog key, a "profile." key ending in ".name" or ".summary", or
// a catalog key followed by a plural category. For "bandCount.one" the suffix is "one" and the
// base is "bandCount", and it passes only if the catalog marks that base as pluralized. A plural
// suffix on any other key is therefore reported as unknown.
bool isTableKey(const std::string& key) {
    if (l10nKeyFromRaw(key)) return true;
    if (key.starts_with("profile.") && (key.ends_with(".name") || key.ends_with(".summary"))) return true;
    static const std::set<std::string> categories = {"zero", "one", "two", "few", "many", "other"};
    // The split is at the last dot, so a base that contains dots itself stays whole.
    const size_t dot = key.rfind('.');
    // The npos test must come first: npos + 1 wraps to 0, and substr would then hand the whole key
    // to the category lookup.
    if (dot == std::string::npos || !categories.count(key.substr(dot + 1))) return false;
    auto base = l10nKeyFromRaw(key.substr(0, dot));
    return base && isPluralized(*base);
}

} // namespace

TEST(ShippedTexts, TheEnglishTablesOfBothBundlesLoadCleanly) {
    for (const char* bundle : {testpaths::bundleDir, testpaths::uiBundleDir}) {
        const fs::path folder = Bundle(bundle).resourcePath() / "en.lproj";
        auto table = StringTable::load(folder / "Localizable.strings");
        // Fatal on purpose of the code below, which reads through the table; the message carries
        // the line the loader stopped at.
        ASSERT_TRUE(table.ok()) << bundle << " line " << table.error().line << ": " << table.error().message;
        // The message operands are evaluated only when the expectation fails, so front() is not
        // called on an empty list.
        EXPECT_TRUE(table->conflictingKeys().empty())
            << "a key with two texts: " << table->conflictingKeys().front();
        for (const auto& [key, text] : table->entries())
            EXPECT_TRUE(isTableKey(key)) << "unknown key " << key;

        auto info = StringTable::load(folder / "InfoPlist.strings");
        ASSERT_TRUE(info.ok());
        ASSERT_NE(info->find("NSHumanReadableCopyright"), nullptr);
        EXPECT_FALSE(trimmingWhitespaceAndNewlines(*info->find("NSHumanReadableCopyright")).empty());
    }
}

// Every formatted text must exist in English and take the arguments its callers pass.
TEST(ShippedTexts, EnglishTextsFitTheArgumentsTheirCallersPass) {
    // The main bundle path is shared by everything in the process, and the English lookups below
    // depend on it.
    Bundle::setMainBundlePath(fs::path(testpaths::bundleDir));
    using K = L10nKey;
    // The string samples are searched for in the finished text further down, while the numbers
    // only have to fit their placeholders.
    const std::string s = "Text";
    const int64_t i = 7, j = 32;
    const double d = -6.3;
    // The arguments stand in the order the caller passes them. A row needs at least one, because
    // the loop below calls front() on the list without checking it. The order of the rows has no
    // effect, and a key listed twice is simply checked twice.
    struct Row {
        L10nKey key;
        std::vector<FormatArg> args;
    };
    const Row rows[] = {
        {K::languageSystemFormat, {s}},
        {K::channelsShortFormat, {i}},
        {K::hiResBadgeFormat, {i}},
        {K::validationInputTooLargeFormat, {std::string("2"), std::string("3.0")}},
        {K::validationLineLimitExceeded, {i}},
        {K::validationLineTooLong, {i}},
        {K::validationTooManyBands, {i, j}},
        {K::diagMicLockVerifiedFormat, {i, j}},
        {K::diagMicLockPartialFormat, {i, j, s}},
        {K::settingsBackupImportSuccess, {i, j}},
        {K::settingsBackupImportError, {s}},
        {K::updatesErrorUnreachableHostFormat, {s}},
        {K::importSheetSummary, {s, i, d}},
        {K::importSuccessBanner, {s, i}},
        {K::autoEQBandsSummary, {i, d}},
        {K::bandCount, {i}},
        {K::filterCount, {i}},
        {K::truncatedFilterCount, {i}},
        {K::presetCount, {i}},
        {K::appRuleCount, {i}},
        {K::diagFramesCount, {i}},
        {K::diagTapsCount, {i}},
        {K::importTruncatedWarning, {i}},
        {K::eqBandLabelFormat, {i}},
        {K::enableBandTooltip, {i}},
        {K::disableBandTooltip, {i}},
        {K::deletePresetConfirmTitle, {s}},
        {K::helpAccessibilityFormat, {s}},
        {K::hiResTooltipFormat, {d}},
        {K::balanceLeftFormat, {d}},
        {K::quickEQActivePill, {s}},
        {K::loudnessTooltipActive, {d, d}},
        {K::balanceRightFormat, {d}},
        {K::accessibilityBandHandleLabel, {i, s}},
        {K::accessibilityBandValueWithGain, {d, s, std::string("0.71")}},
        {K::accessibilityBandValueNoGain, {s, std::string("0.71")}},
        {K::meterGRBadgeFormat, {d}},
        {K::appSceneActiveBadgeFormat, {s, std::string("Preset")}},
        {K::hotKeyConflictWarning, {s, std::string("Show Mixer")}},
        {K::hotKeyReservedSystemWarning, {s}},
        {K::hotKeySystemConflictWithCode, {s, i}},
        {K::updatesUpToDateFormat, {s}},
        {K::aboutUpdateAvailableFormat, {s}},
        {K::updatesCheckFailedFormat, {s}},
        {K::autoEQAppliedBanner, {s}},
        {K::exportSuccessBanner, {s}},
        {K::settingsBackupExportSuccess, {s}},
        {K::refBandNotchFormat, {i}},
        {K::refBandBandPassFormat, {i}},
        {K::refBandAllPassFormat, {i}},
        {K::refBandAirFormat, {i}},
        {K::accessibilityAppVolume, {s}},
        {K::appOutputHeader, {s}},
        {K::appSceneMenuForAppFormat, {s}},
        {K::appSoloActiveBanner, {s}},
        {K::appSoloTooltip, {s}},
        {K::appUnsoloTooltip, {s}},
        {K::focusAppTooltip, {s}},
        {K::focusBubbleActiveBanner, {s}},
        {K::muteAppTooltip, {s}},
        {K::unmuteAppTooltip, {s}},
        {K::routeAppTooltip, {s}},
        {K::exclusiveBypassBanner, {s}},
        {K::surroundBypassBanner, {i, s}},
        {K::hiResTooltipFormat, {d}},
        {K::helpAccessibilityFormat, {s}},
        {K::diagAdaptiveSuffix, {i}},
        {K::diagLatencyDetailFormat, {d, d}},
        {K::diagModulesEQFormat, {s}},
        {K::diagModulesMixerFormat, {s}},
        {K::diagModulesDuckActiveFormat, {i}},
        {K::diagModulesSoloFormat, {s}},
        {K::diagWakeDetailFormat, {s, std::string("Two"), std::string("Three")}},
        {K::diagTCCSilentTapValue, {i}},
        {K::diagTCCOkValue, {i, j}},
        {K::diagTapsDetailFormat, {i, j, i, s}},
        {K::diagDriftTapsFormat, {i, s}},
        {K::diagFormatsDetailFormat, {s, std::string("Out")}},
        {K::diagLimiterGRFormat, {d}},
        {K::diagMemoryDualFormat, {d, d}},
        {K::diagMemorySingleFormat, {d, d}},
        {K::diagSWMasterHardwareFormat, {i}},
        {K::diagSWMasterHardwareMutedFormat, {i}},
        {K::diagSWMasterActivePctFormat, {i}},
        {K::aboutVersionFormat, {s, std::string("345")}},
        {K::aboutUpdateAvailableFormat, {s}},
        {K::updatesUpToDateFormat, {s}},
        {K::updatesCheckFailedFormat, {s}},
        {K::onboardingStepIndicator, {i}},
        {K::onboardingCalibrationTitle, {s}},
        {K::onboardingHeadphoneCardTitleFormat, {s}},
        {K::micActiveTitle, {s}},
        {K::micUncontrollableWarning, {s}},
    };
    for (const auto& row : rows) {
        // English separates one from other, so 1 and 2 reach both forms of a pluralized text. A
        // row that starts with a string or a double runs twice with the same arguments.
        for (int64_t count : {int64_t(1), int64_t(2)}) {
            auto args = row.args;
            // Only a leading integer is replaced: {i, j} becomes {1, 32} and then {2, 32}, while
            // {s, i, d} keeps its 7. A text whose count is not the first argument is thus tried
            // with one count only.
            if (std::holds_alternative<int64_t>(args.front())) args.front() = count;
            const std::string text = detail::formatLocalizedArgs(row.key, AppLanguage::en, args);
            // Getting the raw key name back is the sign of failure here, whether the text is
            // absent or its placeholders do not match the argument types.
            EXPECT_NE(text, toRaw(row.key))
                << toRaw(row.key) << " has no English text that fits its arguments";
            for (const auto& a : args) {
                // Strings must appear unchanged in the result, which catches a text that drops
                // one: the diagWakeDetailFormat row needs "Text", "Two" and "Three". Numbers are
                // skipped, since their digits depend on the precision and form the text asks for.
                if (auto t = std::get_if<std::string>(&a)) {
                    EXPECT_NE(text.find(*t), std::string::npos) << text;
                }
            }
        }
    }

    // These keys are looked up without arguments. A key whose text gains a placeholder has to move
    // to the rows above.
    const L10nKey plain[] = {
        K::statusOff,
        K::statusSleep,
        K::statusDirect,
        K::statusCall,
        K::statusError,
        K::statusExclusiveBypass,
        K::statusSurroundBypass,
        K::statusSilentTapWarning,
        K::eqOn,
        K::eqOff,
        K::crossfeedOff,
        K::crossfeedGentle,
        K::crossfeedStudio,
        K::surroundPolicyAutoBypass,
        K::surroundPolicyStereoEQ,
        K::appToneFlat,
        K::appToneVoiceClarity,
        K::appToneBassCut,
        K::appToneWarm,
        K::appToneCustom,
        K::appToneVoiceShort,
        K::appToneBassCutShort,
        K::appToneCustomShort,
        K::themeSystem,
        K::themeLight,
        K::themeDark,
        K::themeGraphite,
        K::importErrorEmpty,
        K::importErrorMalformedJSON,
        K::validationNonFiniteValue,
        K::validationInvalidRegularFile,
        K::validationUnreadableFile,
        K::diagMicLockOff,
        K::diagMicLockZeroInputs,
        K::settingsWebsiteLink,
        K::updatesErrorInvalidFeedURL,
        K::filterTypeLowShelf,
        K::filterTypePeaking,
        K::filterTypeHighShelf,
        K::filterTypeHighPass,
        K::filterTypeLowPass,
        K::filterTypeNotch,
        K::filterTypeBandPass,
        K::filterTypeAllPass,
        K::filterShortLowShelf,
        K::filterShortPeaking,
        K::filterShortHighShelf,
        K::filterShortHighPass,
        K::filterShortLowPass,
        K::filterShortNotch,
        K::filterShortBandPass,
        K::filterShortAllPass,
        K::presetBuiltinFlat,
        K::presetBuiltinSpeakers,
        K::presetBuiltinMacBookBassMagic,
        K::presetBuiltinDynamicVocal,
        K::presetBuiltinStudioWarmth,
        K::presetBuiltinAcoustic,
        K::presetBuiltinDeepBass,
        K::presetBuiltinVoice,
        K::presetBuiltinNight,
        K::presetBuiltinCinema,
        K::presetBuiltinElectronic,
    };
    for (auto key : plain) {
        auto text = L10n::trRaw(toRaw(key), AppLanguage::en);
        // The lookup returns an optional, and the checks after this one dereference it.
        ASSERT_TRUE(text.has_value()) << toRaw(key) << " has no English text";
        EXPECT_FALSE(text->empty()) << toRaw(key);
        // No formatting takes place on this path, so a placeholder would reach the screen as
        // written. The check looks for the bare character and therefore rules out a literal
        // percent sign as well.
        EXPECT_EQ(text->find('%'), std::string::npos) << toRaw(key) << " takes no arguments";
    }
    // Withdraws the path so that tests run later in the same process do not inherit this bundle.
    Bundle::setMainBundlePath(std::nullopt);
}

// A key the programs look up without an English text shows its bare name on screen. The key
// names are read from the sources: `L10nKey::name` and quoted names handed to a text lookup.
TEST(ShippedTexts, EveryKeyTheProgramsLookUpHasAnEnglishText) {
    // The lookups here are answered with the UI bundle as the main one, unlike in the test above.
    Bundle::setMainBundlePath(fs::path(testpaths::uiBundleDir));
    const fs::path root(testpaths::sourceDir);
    const std::regex keyRef(R"re(L10nKey::(\w+))re");
    // The pattern contains a parenthesis followed by a quote, which would end a plain raw string,
    // hence the "re" delimiter. The name must consist of word characters up to the closing quote,
    // so a dotted key is not picked up.
    const std::regex quotedLookup(R"re((?:trRaw|text)\("(\w+)")re");
    // Maps each key name to the file it was first found in; emplace leaves an existing entry
    // alone, so later uses do not replace it.
    std::map<std::string, std::string> used;
    size_t files = 0;
    for (const char* folder : {"TavrixShared", "Tavrix", "TavrixUI", "Platform"}) {
        for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
            const fs::path& path = entry.path();
            // Besides other file types this also passes over directories, which the recursive
            // iterator yields as entries too.
            if (path.extension() != ".cpp" && path.extension() != ".hpp") continue;
            // The catalog itself names every key.
            if (path.stem() == "L10nKey") continue;
            std::ifstream in(path);
            std::stringstream source;
            source << in.rdbuf();
            // The regex iterators below point into this string, so it has to stay alive and
            // unchanged while they run.
            const std::string text = source.str();
            ++files;
            for (const std::regex* pattern : {&keyRef, &quotedLookup})
                for (std::sregex_iterator it(text.begin(), text.end(), *pattern), end; it != end; ++it) {
                    const std::string name = (*it)[1];
                    // Both patterns can match words that are not keys, such as a quoted argument
                    // to an unrelated function called text. Only names the catalog knows are kept.
                    if (l10nKeyFromRaw(name)) used.emplace(name, fs::relative(path, root).string());
                }
        }
    }
    // A scan that found nothing would let the loop below pass without checking a key. The file
    // count and the two known names guard against a wrong root or a pattern that stopped matching.
    ASSERT_GT(files, 100u);
    ASSERT_TRUE(used.count("meterOutputLabel"));
    ASSERT_TRUE(used.count("settingsExportBackupButton"));
    for (const auto& [name, file] : used) {
        auto text = L10n::trRaw(name, AppLanguage::en);
        EXPECT_TRUE(text && !text->empty()) << name << " (used in " << file << ") has no English text";
    }
    Bundle::setMainBundlePath(std::nullopt);
}
