/*
 * Checks how an output device gets its preset: first the clean-up of device names, then
 * resolvePresetID with remembered choices, user presets matched by name and the built-in rules.
 * The map passed in is both input and output. It is keyed by device uid, brings a remembered
 * preset id in and takes the new choice out. A result that is only the fallback leaves it as it
 * was, so these tests check the map beside the returned id.
 */
#include "TavrixShared/Presets/DeviceProfileMatcher.hpp"

#include "TavrixShared/Presets/BuiltInPresets.hpp"

#include <gtest/gtest.h>

using namespace tavrix;

// Matching works on whole words, so the normalizer has to give one spelling to names that differ
// only in case, owner or punctuation. The rows pair forms that must come out alike, such as the
// curly and the straight apostrophe, with near misses that must keep their words.
TEST(DeviceProfileMatcher, NormalizesOwnersPhrasesAndParentheses) {
    struct Row {
        const char* name;
        const char* normalized;
    };
    // An owner is cut only when it is not part of the product: "John's" goes, but "Apple's" stays
    // and its apostrophe becomes a space, giving "apple s speakers". Brackets depend on what they
    // hold: "(Living Room)" is dropped after "Speakers", while "(Studio)" and "(2nd generation)"
    // keep their words. A name that is nothing but a bracket keeps its content, so the result does
    // not become empty.
    const Row rows[] = {
        {"John’s AirPods Pro", "airpods pro"},
        {"John's AirPods Pro", "airpods pro"},
        {"Apple's Speakers", "apple s speakers"},
        {"Jabra Evolve2 65 Hands-Free", "jabra evolve2 65"},
        {"AirPods Pro (2nd generation)", "airpods pro 2nd generation"},
        {"WH-1000XM4 (Studio)", "wh 1000xm4 studio"},
        {"Speakers (Living Room)", "speakers"},
        {"Casque de Marie", "casque"},
        {"Altavoces de 2", "altavoces de 2"},
        {"Kopfhörer von Max", "kopfhörer"},
        {"  KOPFHÖRER  ", "kopfhörer"},
        {"Anker Dock (USB-C)", "anker dock usb c"},
        {"Pixel Buds - Find My", "pixel buds"},
        {"ゆきのイヤホン", "イヤホン"},
        {"Appleのイヤホン", "appleのイヤホン"},
        // An owner that is itself a device word is no owner.
        {"Dock de Speakers", "dock de speakers"},
        {"(Living Room)", "living room"},
        {"", ""},
    };
    for (const auto& r : rows) EXPECT_EQ(DeviceProfileMatcher::normalizeDeviceName(r.name), r.normalized) << r.name;
}

namespace {

AudioDeviceInfo device(std::string name, uint32_t transport = 0, bool bluetooth = false, bool builtIn = false,
                       bool headphones = false) {
    AudioDeviceInfo d;
    // The uid must be built before the next line moves name away. In the other order it would be
    // made from a moved-from string, and devices could end up sharing one map key.
    d.uid = "uid-" + name;
    d.name = std::move(name);
    d.transportType = transport;
    d.isBluetooth = bluetooth;
    d.isBuiltIn = builtIn;
    d.isHeadphones = headphones;
    return d;
}

// Just the id and the name are set. That is enough for the resolver to treat the preset as the
// user's own and to match it by name.
NamedPreset userPreset(std::string id, std::string name) {
    NamedPreset p;
    p.id = std::move(id);
    p.name = std::move(name);
    return p;
}

constexpr std::string_view kFallback = "fallback";

} // namespace

TEST(DeviceProfileMatcher, BuiltInChoiceFollowsTheRulesInOrder) {
    const auto presets = NamedPreset::builtInFactoryPresets();
    // The Bluetooth rows pass this code as the transport and also set the Bluetooth flag, so the
    // two agree as they would on a real device.
    const uint32_t bt = fourCharCode("blue");
    struct Row {
        AudioDeviceInfo device;
        std::string_view expected;
    };
    // "Generic Output" says nothing by its name, so those rows show the transport alone: USB and
    // Thunderbolt give flat, Bluetooth gives acoustic, and AirPlay has no rule and ends in the
    // fallback. A telling name goes before the transport: "Ana’s MacBook Pro" over AirPlay gets
    // the speakers preset. Likewise "External Headphones" is built in but gets acoustic, while
    // "Internal Output" gets speakers.
    const Row rows[] = {
        {device("Jabra Speak 510", TransportType::usb), BuiltInPresets::voiceID},
        {device("External Headphones", 0, false, true), BuiltInPresets::acousticID},
        {device("Bose SoundLink Flex", bt, true), BuiltInPresets::studioWarmthID},
        {device("Marshall Stanmore", bt, true), BuiltInPresets::studioWarmthID},
        {device("Unnamed Output", 0, false, false, true), BuiltInPresets::acousticID},
        {device("Sennheiser Momentum 4", bt, true), BuiltInPresets::acousticID},
        {device("Scarlett 2i2 USB", TransportType::usb), BuiltInPresets::flatID},
        {device("LG UltraFine", TransportType::displayPort), BuiltInPresets::flatID},
        {device("Monitor Audio", TransportType::hdmi), BuiltInPresets::flatID},
        {device("Internal Output", 0, false, true), BuiltInPresets::speakersID},
        {device("Ana’s MacBook Pro", TransportType::airPlay), BuiltInPresets::speakersID},
        {device("Generic Output", TransportType::usb), BuiltInPresets::flatID},
        {device("Generic Output", TransportType::thunderbolt), BuiltInPresets::flatID},
        {device("Generic Output", TransportType::airPlay), kFallback},
        {device("Wohnzimmer Lautsprecher", bt, true), BuiltInPresets::studioWarmthID},
        {device("Generic Output", bt, true), BuiltInPresets::acousticID},
        // Names that two rules match go by the earlier rule.
        {device("Poly Sync Headset", bt, true), BuiltInPresets::voiceID},
        {device("Soundcore PowerConf S3", bt, true), BuiltInPresets::voiceID},
        {device("Marshall Major IV", bt, true), BuiltInPresets::acousticID},
        {device("Sonos Kopfhörer", bt, true), BuiltInPresets::acousticID},
        {device("JBL Flip 6", bt, true, false, true), BuiltInPresets::studioWarmthID},
    };
    for (const auto& r : rows) {
        // A new map for each row is needed because the "Generic Output" rows share the uid
        // "uid-Generic Output". With one map, the flat choice stored by the USB row would come
        // back as a remembered choice in the AirPlay and Bluetooth rows.
        std::map<std::string, std::string> map;
        EXPECT_EQ(DeviceProfileMatcher::resolvePresetID(r.device, presets, map, true, kFallback), r.expected)
            << r.device.name;
        // A real choice is stored as the single entry under the device's uid. The fallback is not
        // stored, so a later call can still find something better.
        if (r.expected == kFallback) EXPECT_TRUE(map.empty()) << r.device.name;
        else EXPECT_EQ(map, (std::map<std::string, std::string>{{r.device.uid, std::string(r.expected)}}));
    }
}

TEST(DeviceProfileMatcher, AUserPresetMatchesByWholeWordsInEitherDirection) {
    struct Row {
        const char* deviceName;
        const char* presetName;
        bool matches;
    };
    const Row rows[] = {
        {"John’s AirPods", "AirPods", true},
        {"AirPods Pro Max", "AirPods", true},      // the preset's name inside the device's
        {"John’s AirPods", "AirPods at Home", true}, // the device's name inside the preset's
        {"Desk Speakers", "Desk", true},
        {"MyAirPodsX", "AirPods", false},
        {"John’s AirPods", "MyAirPodsX Case", false},
        {"Desk Speakers", "Desktop", false},
        {"Deskmate", "Desk Speakers", false},
    };
    for (const auto& r : rows) {
        auto presets = NamedPreset::builtInFactoryPresets();
        presets.push_back(userPreset("user", r.presetName));
        std::map<std::string, std::string> map;
        const auto d = device(r.deviceName, TransportType::airPlay);
        const std::string chosen = DeviceProfileMatcher::resolvePresetID(d, presets, map, true, kFallback);
        // Only whether the user preset won is compared. A row that must not match may end in a
        // built-in choice or in the fallback, and either is fine here.
        EXPECT_EQ(chosen == "user", r.matches) << r.deviceName << " / " << r.presetName;
    }
}

TEST(DeviceProfileMatcher, AMissingBuiltInOrSwitchedOffProfilesGiveTheFallbackAndLeaveTheMap) {
    const auto builtIns = NamedPreset::builtInFactoryPresets();
    const auto headphones = device("AirPods", fourCharCode("blue"), true);
    // The remembered id is one that exists, so the fallback below can come only from the
    // switched-off flag, which therefore outranks the map.
    std::map<std::string, std::string> map = {{headphones.uid, BuiltInPresets::flatID.data()}};
    const auto before = map;

    EXPECT_EQ(DeviceProfileMatcher::resolvePresetID(headphones, builtIns, map, false, kFallback), kFallback);
    EXPECT_EQ(map, before);

    // Only user presets: the built-in rule picks an id that does not exist.
    const std::vector<NamedPreset> onlyUser = {userPreset("u1", "Night")};
    // The built-in rule would choose acoustic for these headphones, but the list holds only "u1".
    // The id is checked against the list before it is stored, so the map does not gain an entry
    // that points nowhere.
    std::map<std::string, std::string> empty;
    EXPECT_EQ(DeviceProfileMatcher::resolvePresetID(headphones, onlyUser, empty, true, kFallback), kFallback);
    EXPECT_TRUE(empty.empty());
}

TEST(DeviceProfileMatcher, RememberedThenNamedThenBuiltIn) {
    auto presets = NamedPreset::builtInFactoryPresets();
    presets.push_back(userPreset("pro", "Pro"));
    presets.push_back(userPreset("pods", "AirPods"));
    const auto pods = device("John’s AirPods", fourCharCode("blue"), true);

    // A remembered choice that still exists wins.
    std::map<std::string, std::string> map = {{pods.uid, std::string(BuiltInPresets::deepBassID)}};
    EXPECT_EQ(DeviceProfileMatcher::resolvePresetID(pods, presets, map, true, kFallback), BuiltInPresets::deepBassID);

    // A stale entry is passed over and replaced by the name match.
    map[pods.uid] = "deleted";
    EXPECT_EQ(DeviceProfileMatcher::resolvePresetID(pods, presets, map, true, kFallback), "pods");
    EXPECT_EQ(map.at(pods.uid), "pods");

    // Whole words in either direction; "Pro" is too short to match anything.
    std::map<std::string, std::string> fresh;
    // This name holds both "airpods" and "pro" as whole words, and the "Pro" preset stands earlier
    // in the list. Getting "pods" shows that the short name is skipped and has not merely lost a
    // tie.
    const auto proMax = device("AirPods Pro Max", fourCharCode("blue"), true);
    EXPECT_EQ(DeviceProfileMatcher::resolvePresetID(proMax, presets, fresh, true, kFallback), "pods");
    const auto airpodsless = device("MyAirPodsX", fourCharCode("blue"), true);
    EXPECT_EQ(DeviceProfileMatcher::resolvePresetID(airpodsless, presets, fresh, true, kFallback),
              BuiltInPresets::acousticID);
    const auto bare = device("Pro", TransportType::usb);
    EXPECT_EQ(DeviceProfileMatcher::resolvePresetID(bare, presets, fresh, true, kFallback), BuiltInPresets::flatID);
}

TEST(DeviceProfileMatcher, BuiltInPresetsAreNeverMatchedByName) {
    auto presets = NamedPreset::builtInFactoryPresets();
    // The preset is found by id, so the test does not depend on the order of the factory list.
    // After the renaming its name equals the device's exactly, and HDMI still leads to flat.
    for (auto& p : presets)
        if (p.id == BuiltInPresets::cinemaID) p.name = "Home Cinema";
    std::map<std::string, std::string> map;
    const auto d = device("Home Cinema", TransportType::hdmi);
    EXPECT_EQ(DeviceProfileMatcher::resolvePresetID(d, presets, map, true, kFallback), BuiltInPresets::flatID);
}
