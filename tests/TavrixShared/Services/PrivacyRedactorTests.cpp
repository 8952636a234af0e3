/*
 * Compares the redactor's output with exact expected texts. A RedactionCase holds an input, a
 * level and a home folder; contextFor() turns the last two into the Context that redact() takes,
 * and one parameterised test runs the whole table. Separate tests cover generic device names, the
 * MAC address helper, the order in which known names are replaced, the disk log and names for
 * display. The last two also depend on the account running the tests, whose name loginName() looks
 * up.
 */
#include "TavrixShared/Services/PrivacyRedactor.hpp"

#include "TavrixShared/Support/HomeFolder.hpp"

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

namespace tavrix {
namespace {

using namespace PrivacyRedactor;

// The basic level hides personal data but keeps app and device names; the full level hides those
// names too.
enum class Level { basic, full };

struct RedactionCase {
    std::string_view text;
    std::string_view expected;
    Level level = Level::basic;
    std::string_view home = "/home/alice";
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// RedactionCase. Failures then show the input text instead of raw bytes.
void PrintTo(const RedactionCase& c, std::ostream* os) {
    *os << '"' << c.text << '"' << (c.level == Level::full ? " in full" : "");
}

// The lists include names that must survive the full level: "Z" and "TV" are too short, "Tavrix"
// is the program's own name and "MacBook Pro Microphone" is generic. "Bob's Speaker" checks that
// the owner rule wins over the known device name, leaving "<User>'s Speaker". The last field means
// that names are kept, hence true for basic.
Context contextFor(const RedactionCase& c) {
    return Context{std::string(c.home),
                   "asmith",
                   "Alice Smith",
                   {"Living Room", "MacBook Pro Microphone", "TV", "Bob's Speaker"},
                   {"Music", "Tavrix", "Z"},
                   c.level == Level::basic};
}

class RedactionTable : public ::testing::TestWithParam<RedactionCase> {};

TEST_P(RedactionTable, personalDataIsReplacedAndTheRestKept) {
    const RedactionCase& c = GetParam();
    EXPECT_EQ(redact(c.text, contextFor(c)), c.expected) << "input: " << c.text;
}

// Near misses matter as much as hits. "/home/alice2/x" becomes "~/x" as another user's home, not
// as alice's, while "/srv/people/al2/x" stays because it only shares a prefix with the configured
// home. In "3c:22:fb:01:02:03:04" the first six pairs are the address and ":04" remains, yet a
// suffix such as ":output" goes with it. "<User>" marks an owner recognised from a device name,
// "<user>" the user's own configured names. Owner rules also normalise text: a curly apostrophe
// comes out straight, and the space after the Japanese particle disappears.
INSTANTIATE_TEST_SUITE_P(
    PrivacyRedactor, RedactionTable,
    ::testing::Values(
        RedactionCase{"", ""}, RedactionCase{"", "", Level::full},
        // Home folders: the user's own, another user's on either platform, the superuser's.
        RedactionCase{"open /Users/alice/Music/x.json", "open ~/Music/x.json", Level::basic, "/Users/alice"},
        RedactionCase{"copy to /Users/bob/Desktop", "copy to ~/Desktop"},
        RedactionCase{"open /home/alice/Music/x.json", "open ~/Music/x.json"},
        RedactionCase{"read /home/bob.k/.config/a and /home/carol", "read ~/.config/a and ~"},
        RedactionCase{"wrote /root/.config/x; cwd=/root", "wrote ~/.config/x; cwd=~"},
        RedactionCase{"/mnt/root/x /rootfs/y", "/mnt/root/x /rootfs/y"},
        RedactionCase{"log at /srv/people/al/x", "log at ~/x", Level::basic, "/srv/people/al/"},
        RedactionCase{"a/b /c", "a/b /c", Level::basic, "/"},
        // The home folder goes only as whole path components, never as the start of a longer name.
        RedactionCase{"open /home/alice2/x", "open ~/x"},
        RedactionCase{"cwd=/srv/people/al; at /srv/people/al/x", "cwd=~; at ~/x", Level::basic, "/srv/people/al"},
        RedactionCase{"log /srv/people/al2/x /srv/people/al.old /srv/people/al-b /srv/people/alé",
                      "log /srv/people/al2/x /srv/people/al.old /srv/people/al-b /srv/people/alé", Level::basic,
                      "/srv/people/al"},
        // Hardware addresses and device identifiers.
        RedactionCase{"device 3c:22:fb:01:02:03:output", "device <redacted-mac>"},
        RedactionCase{"mac=3C-22-FB-01-02-03;", "mac=<redacted-mac>;"},
        RedactionCase{"3c:22:fb:01:02:03:04", "<redacted-mac>:04"},
        RedactionCase{"a3c:22:fb:01:02:03", "a3c:22:fb:01:02:03"},
        RedactionCase{"uid=AppleUSBAudioEngine:Vendor:Model:123:1,2",
                      "uid=AppleUSBAudioEngine:<redacted-uid>,2"},
        RedactionCase{"AppleHDAEngineOutput:1B,0,1,1:0", "AppleHDAEngine:<redacted-uid>,0,1,1:0"},
        RedactionCase{"id 123E4567-e89b-12d3-a456-426614174000:input ok", "id <redacted-uid> ok"},
        RedactionCase{"h 0123e4567-e89b-12d3-a456-426614174000", "h 0123e4567-e89b-12d3-a456-426614174000"},
        // Owners' names inside device names.
        RedactionCase{"Alice's AirPods Pro connected", "<User>'s AirPods Pro connected"},
        RedactionCase{"route 'Bob’s Speaker'", "route '<User>'s Speaker'"},
        RedactionCase{"AirPods de María", "AirPods de <User>"},
        RedactionCase{"AirPods d'Élise", "AirPods d'<User>"},
        RedactionCase{"AirPods de Studio", "AirPods de Studio"},
        RedactionCase{"花子の AirPods", "<User>のAirPods"},
        RedactionCase{"MacBook Pro (Alice)", "MacBook Pro (<User>)"},
        RedactionCase{"Headphones (Bluetooth)", "Headphones (Bluetooth)"},
        // The user's own names, as whole words only.
        RedactionCase{"Alice Smith's laptop", "<user>'s laptop"},
        RedactionCase{"Alice Smithson", "Alice Smithson"},
        RedactionCase{"login ASMITH ok, asmith_2 kept", "login <user> ok, asmith_2 kept"},
        // Names stay at the basic level...
        RedactionCase{"Music started in Living Room", "Music started in Living Room"},
        RedactionCase{"Auto-Scene activate 'Music' (Cinema) -> preset",
                      "Auto-Scene activate 'Music' (Cinema) -> preset"},
        // ...and go at the full level, except generic, too short and own names.
        RedactionCase{"Music started, Musicality kept", "<active-app> started, Musicality kept", Level::full},
        RedactionCase{"Tavrix and Z stay", "Tavrix and Z stay", Level::full},
        RedactionCase{"Auto-Scene activate 'Music' (Cinema) -> preset",
                      "Auto-Scene activate '<active-app>' (<active-app>) -> preset", Level::full},
        RedactionCase{"Auto-Scene activate 'Cinema Mode'", "Auto-Scene activate '<active-app>'", Level::full},
        RedactionCase{"Auto-profile switch 'Desk Amp' -> Flat",
                      "Auto-profile switch '<Redacted Device>' -> Flat", Level::full},
        RedactionCase{"Input guard: 'Desk Mic' -> 'Cam Mic'",
                      "Input guard: '<Redacted Device>' -> '<Redacted Device>'", Level::full},
        RedactionCase{"Warn: failed route tap for Zoom.us now", "Warn: failed route tap for <active-app> now",
                      Level::full},
        RedactionCase{"Hot-update key mismatch at slot 3 ('Safari')",
                      "Hot-update key mismatch at slot 3 ('<active-app>')", Level::full},
        RedactionCase{"mix apps=Safari,Mail x", "mix apps=<active-app> x", Level::full},
        RedactionCase{"while Zoom keeps CoreAudio output stream open",
                      "while <active-app> keeps CoreAudio output stream open", Level::full},
        RedactionCase{"on silent holder: Zoom)", "on silent holder: <active-app>)", Level::full},
        RedactionCase{"output Living Room ready; MacBook Pro Microphone on; TV on",
                      "output <Redacted Device> ready; MacBook Pro Microphone on; TV on", Level::full},
        RedactionCase{"now: Bob's Speaker", "now: <User>'s Speaker", Level::full}));

struct GenericNameCase {
    std::string_view name;
    bool generic;
};

// A generic name says nothing about its owner. Surrounding spaces are ignored and translated names
// count, but a generic word is not enough: "Speakers of Bob" still needs hiding.
TEST(PrivacyRedactor, genericDeviceNamesNeedNoHiding) {
    const GenericNameCase cases[] = {
        {"MacBook Pro Microphone", true}, {"External Headphones", true}, {"Micrófono externo", true},
        {"Externe Lautsprecher", true},   {"  Built-in Output ", true},  {"Studio Display Speakers", true},
        {"MacBook Pro", false},           {"Living Room", false},        {"Speakers of Bob", false},
    };
    for (const GenericNameCase& c : cases)
        EXPECT_EQ(isGenericDeviceName(c.name), c.generic) << c.name;
}

// A suffix like ":input" is removed with the address, while the home path stays because this
// helper handles addresses alone. The last text has one digit in its sixth group, so it is no
// address.
TEST(PrivacyRedactor, macAddressRedactionTouchesOnlyAddressesInLongerTexts) {
    EXPECT_EQ(redactMACAddresses("3c:22:fb:01:02:03"), "<redacted-mac>");
    EXPECT_EQ(redactMACAddresses("at 3c:22:fb:01:02:03:input /home/bob"), "at <redacted-mac> /home/bob");
    EXPECT_EQ(redactMACAddresses("3c:22:fb:01:02:0"), "3c:22:fb:01:02:0");
}

TEST(PrivacyRedactor, knownNamesGoLongestFirstAndOnlyFromTheStartOfAWord) {
    // Given shortest first, so only the sort keeps "Home Music" whole.
    const Context context{"/home/alice", "asmith", "Alice Smith", {"Den", "Den Sonos"}, {"Music", "Home Music"}, false};
    struct Row {
        std::string_view text;
        std::string_view expected;
    };
    // Replacing "Music" first would turn "Home Music" into "Home <active-app>". A letter, digit or
    // underscore before a name blocks the match, as in "iMusic" or "_Music"; a bracket, hyphen or
    // quote does not.
    const Row rows[] = {
        {"Home Music started", "<active-app> started"},
        {"Music and Home Music", "<active-app> and <active-app>"},
        {"Den Sonos and Den on", "<Redacted Device> and <Redacted Device> on"},
        {"iMusic, _Music, 2Music, SuperDen kept", "iMusic, _Music, 2Music, SuperDen kept"},
        {"(Music) -Music 'Den'", "(<active-app>) -<active-app> '<Redacted Device>'"},
    };
    for (const Row& r : rows) EXPECT_EQ(redact(r.text, context), r.expected) << r.text;
}

// Gives the effective user's login name as the expected value, or an empty string when the account
// has no passwd entry. The result is a copy, since getpwuid reuses its own storage.
std::string loginName() {
    const passwd* entry = ::getpwuid(::geteuid());
    return entry != nullptr ? entry->pw_name : "";
}

TEST(PrivacyRedactor, theDiskLogUsesTheCurrentUsersHomeAtTheBasicLevel) {
    const ScopedHomeDirectory home("/var/lib/people/tester");
    // The app and device names survive, which shows that the disk log works at the basic level.
    EXPECT_EQ(redactForDiskLog("saved /var/lib/people/tester/a.json for Music on Living Room"),
              "saved ~/a.json for Music on Living Room");
    EXPECT_EQ(redactForDiskLog(""), "");
    // Only the names and the flag are passed in; the home folder and user name come from the
    // running process.
    const Context c = Context::current({"Desk"}, {"Mail"}, false);
    EXPECT_EQ(c.homeDirectory, "/var/lib/people/tester");
    EXPECT_EQ(c.userName, loginName());
    EXPECT_EQ(c.knownDeviceNames, std::vector<std::string>{"Desk"});
    EXPECT_FALSE(c.includeAppAndDeviceNames);
}

// With true, a name is trimmed and shown, though a blank one still gives the placeholder. With
// false, a generic name stays, a possessive name loses only its owner, and any other name here is
// replaced whole.
TEST(PrivacyRedactor, deviceNamesForDisplay) {
    EXPECT_EQ(redactDeviceName("   ", true), "<Redacted Device>");
    EXPECT_EQ(redactDeviceName(" Living Room ", true), "Living Room");
    EXPECT_EQ(redactDeviceName("Living Room", false), "<Redacted Device>");
    EXPECT_EQ(redactDeviceName("MacBook Pro Microphone", false), "MacBook Pro Microphone");
    EXPECT_EQ(redactDeviceName(loginName() + "'s AirPods", false), "<User>'s AirPods");
}

} // namespace
} // namespace tavrix
