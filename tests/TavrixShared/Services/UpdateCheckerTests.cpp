/*
 * Runs the appcast update checker against canned feeds, so no test touches the network. A feed
 * text is built from item() and feed(), handed to a FakeFetcher, and runCheck() wires both into a
 * fresh checker, performs one check and returns the outcome with the recorded requests. The table
 * tests compare that pair with expected rows, covering which download is accepted and which
 * address is fetched. The remaining tests cover the bundle settings, the JSON form of an outcome
 * and its localized messages; the last of these changes the main bundle path for the process and
 * resets it at the end.
 */
#include "TavrixShared/Services/UpdateChecker.hpp"
#include "TestSupport/TestPaths.hpp"

#include "Platform/Bundle/Bundle.hpp"
#include "TavrixShared/Services/AppIdentity.hpp"
#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixShared/Services/SparkleAppcastParser.hpp"
#include "TavrixShared/Support/Json.hpp"

#include <gtest/gtest.h>

#include <mutex>

namespace tavrix {

// GoogleTest finds this through argument-dependent lookup, so it has to stay in the namespace of
// the outcome type and outside the unnamed namespace below. A failed comparison then prints the
// outcome as JSON. An outcome that can't be encoded, such as one holding text that is not UTF-8,
// prints the placeholder instead of failing inside the printer.
void PrintTo(const UpdateCheckOutcome& o, std::ostream* os) {
    *os << json::encode(o).valueOr("<unencodable>");
}

namespace {

using Outcome = UpdateCheckOutcome;
using Reason = UpdateUnavailableReason;

// Stands in for the HTTPS client: it records what was asked and gives the same answer to each
// call, whether that is a body or an error.
class FakeFetcher final : public HTTPSFetcher {
public:
    explicit FakeFetcher(Result<std::string, HTTPSFetchError> answer) : answer_(std::move(answer)) {}
    Result<std::string, HTTPSFetchError> fetch(const HTTPSRequest& request) override {
        // The lock covers both the recording and the copy of the answer, so fetch() may be called
        // from several threads.
        std::lock_guard guard(lock_);
        requests.push_back(request);
        return answer_;
    }
    // Public and read without the lock, so read it after checkForUpdates() has returned, as
    // runCheck() does.
    std::vector<HTTPSRequest> requests;

private:
    std::mutex lock_;
    Result<std::string, HTTPSFetchError> answer_;
};

// Builds one release with version and build as child elements. Note the order: the build goes into
// sparkle:version and the readable version into sparkle:shortVersionString. Nothing is escaped, so
// arguments must already be valid XML; that also lets extra carry whole elements such as a release
// notes link.
std::string item(std::string_view version, std::string_view build, std::string_view url,
                 std::string_view extra = "") {
    return "<item><title>r</title><sparkle:version>" + std::string(build) +
           "</sparkle:version><sparkle:shortVersionString>" + std::string(version) +
           "</sparkle:shortVersionString>" + std::string(extra) + "<enclosure url=\"" + std::string(url) +
           "\" type=\"application/octet-stream\"/></item>";
}

// Wraps items in a complete document. The sparkle prefix is declared here, so items may use it
// without declaring it. Empty input gives a well-formed channel without releases.
std::string feed(const std::string& items) {
    return R"(<?xml version="1.0" encoding="utf-8"?>
<rss version="2.0" xmlns:sparkle="http://www.andymatuschak.org/xml-namespaces/sparkle"><channel>)" +
           items + "</channel></rss>";
}

const std::string kZip = "https://downloads.tavrix.app/Tavrix-2.0.zip";
// Base64 turns 3 bytes into 4 characters, so 88 characters with two of padding stand for 88 / 4 *
// 3 - 2 = 64 bytes, the length of an Ed25519 signature.
const std::string kSignature88 = std::string(86, 'A') + "==";

// With no value the key is left out altogether, which is a different case from a key that holds
// blank text.
PropertyList infoWithFeed(std::optional<std::string> feedURL) {
    PropertyList info;
    if (feedURL) info.entries["SUFeedURL"] = *feedURL;
    return info;
}

struct Check {
    Outcome outcome;
    std::vector<HTTPSRequest> requests;
};

// The defaults describe a running release 1.5, build 150, with a signing team. An item 2.0/200 is
// therefore newer and an item 1.5/150 is the running release itself.
Check runCheck(const std::optional<std::string>& feedURL, Result<std::string, HTTPSFetchError> answer,
               std::optional<std::string> team = "TEAM123456", std::string version = "1.5",
               std::string build = "150") {
    auto fetcher = std::make_shared<FakeFetcher>(std::move(answer));
    // The checker gets a pointer to this local, so the property list is declared first and
    // outlives the checker.
    const PropertyList info = infoWithFeed(feedURL);
    HTTPSAppcastUpdateChecker checker(
        &info, [version] { return version; }, [build] { return build; }, [team] { return team; }, fetcher);
    Outcome outcome = checker.checkForUpdates();
    return {std::move(outcome), fetcher->requests};
}

// Takes the signature flag before the notes, while the outcome itself lists the notes first; the
// return line puts them in order. Rows that need neither can stop after the download address.
Outcome available(std::string version, std::optional<std::string> download, bool signature = false,
                  std::optional<std::string> notes = std::nullopt, bool adHoc = false) {
    return Outcome::UpdateAvailable{std::move(version), std::move(download), std::move(notes), signature, adHoc};
}

TEST(HTTPSAppcastUpdateChecker, OutcomesOfFeedsAndFetches) {
    const std::string feedURL = "https://updates.tavrix.app/appcast.xml";
    // Two complete releases come before the broken tag, so the row shows that a parse error
    // discards releases already read instead of offering 2.1.
    const std::string twoThenError = feed(item("2.0", "200", kZip) + item("2.1", "210", kZip)) + "<oops";
    // The cut falls inside the item, before its enclosure, leaving item, channel and rss unclosed.
    const std::string cutOff = feed(item("2.0", "200", kZip)).substr(0, 200);
    struct Row {
        const char* name;
        std::string feedBody;
        Outcome expected;
        // Rows that leave the team out are signed builds; std::nullopt or blank text makes a row
        // an ad hoc build.
        std::optional<std::string> team = "TEAM123456";
    };
    // Rows that must be refused for their address use 9.0/900, far above the running 1.5/150. Only
    // the address can then cause the UpToDate result, not the version comparison. The sub-domain
    // row shows that lying under tavrix.app is not enough, and in the user information row the
    // real host is the part after the @. A bad signature or an untrusted notes link does not hide
    // a release: it merely clears the flag or drops the link. The inner line break is written as a
    // character reference because XML turns a literal one in an attribute into a space. Parse
    // failures take their expected text from the parser itself, so these rows check that the
    // description is passed on, not its wording.
    const Row rows[] = {
        {"a newer trusted release", feed(item("2.0", "200", kZip)), available("2.0", kZip)},
        {"an untrusted host only", feed(item("9.0", "900", "https://evil.example/Tavrix.zip")),
         Outcome::UpToDate{"1.5"}},
        {"a sub-domain of a trusted host", feed(item("9.0", "900", "https://cdn.tavrix.app/Tavrix.zip")),
         Outcome::UpToDate{"1.5"}},
        {"a trusted name as user information", feed(item("9.0", "900", "https://tavrix.app@evil.example/x.zip")),
         Outcome::UpToDate{"1.5"}},
        {"a plain unencrypted download", feed(item("9.0", "900", "http://downloads.tavrix.app/x.zip")),
         Outcome::UpToDate{"1.5"}},
        {"oldest first", feed(item("1.8", "180", kZip) + item("2.0", "200", kZip)), available("2.0", kZip)},
        {"newest first", feed(item("2.0", "200", kZip) + item("1.8", "180", kZip)), available("2.0", kZip)},
        {"equal releases: the first wins",
         feed(item("2.0", "200", kZip) + item("2.0", "200", "https://github.com/tavrix/r/2.0.zip")),
         available("2.0", kZip)},
        {"the running release itself", feed(item("1.5", "150", kZip)), Outcome::UpToDate{"1.5"}},
        {"an ad hoc build gets the download page", feed(item("2.0", "200", kZip)),
         available("2.0", std::string(AppIdentity::downloadPageURL), false, std::nullopt, true), std::nullopt},
        {"a blank team is ad hoc", feed(item("2.0", "200", kZip)),
         available("2.0", std::string(AppIdentity::downloadPageURL), false, std::nullopt, true), " \n"},
        {"trusted release notes",
         feed(item("2.0", "200", kZip, "<sparkle:releaseNotesLink>https://tavrix.app/notes/2.0</sparkle:releaseNotesLink>")),
         available("2.0", kZip, false, "https://tavrix.app/notes/2.0")},
        {"untrusted release notes",
         feed(item("2.0", "200", kZip, "<sparkle:releaseNotesLink>https://evil.example/n</sparkle:releaseNotesLink>")),
         available("2.0", kZip)},
        {"a 64-byte signature",
         feed("<item><sparkle:version>200</sparkle:version><enclosure url=\"" + kZip +
              "\" sparkle:shortVersionString=\"2.0\" sparkle:edSignature=\"" + kSignature88 + "\"/></item>"),
         available("2.0", kZip, true)},
        {"a signature of 63 bytes",
         feed("<item><enclosure url=\"" + kZip + "\" sparkle:version=\"200\" sparkle:shortVersionString=\"2.0\" "
              "sparkle:edSignature=\"" + std::string(84, 'A') + "\"/></item>"),
         available("2.0", kZip, false)},
        {"a signature with an inner line break",
         feed("<item><enclosure url=\"" + kZip + "\" sparkle:version=\"200\" sparkle:shortVersionString=\"2.0\" "
              "sparkle:edSignature=\"" + kSignature88.substr(0, 40) + "&#10;" + kSignature88.substr(40) +
              "\"/></item>"),
         available("2.0", kZip, false)},
        {"a feed with no release", feed(""), Outcome::UpToDate{"1.5"}},
        {"an error after two releases", twoThenError,
         Outcome::Unavailable{Reason::Custom{SparkleAppcastParser::parse(twoThenError).error().description()}}},
        {"a feed cut off", cutOff,
         Outcome::Unavailable{Reason::Custom{SparkleAppcastParser::parse(cutOff).error().description()}}},
        {"an empty body", "",
         Outcome::Unavailable{Reason::Custom{SparkleAppcastParser::parse("").error().description()}}},
    };
    for (const Row& row : rows) {
        const Check check = runCheck(feedURL, row.feedBody, row.team);
        EXPECT_EQ(check.outcome, row.expected) << row.name;
        // One check makes exactly one request, even when the body turns out to be unreadable.
        ASSERT_EQ(check.requests.size(), 1u) << row.name;
    }
}

TEST(HTTPSAppcastUpdateChecker, TheFeedAddressDecidesWhetherAndWhatIsFetched) {
    const std::string body = feed(item("2.0", "200", kZip));
    struct Row {
        std::optional<std::string> feedURL;
        std::optional<std::string> fetched; ///< none: nothing may be fetched
    };
    const Row rows[] = {
        {std::nullopt, std::string(AppIdentity::defaultSparkleFeedURLString)},
        {" \n", std::string(AppIdentity::defaultSparkleFeedURLString)},
        {"  HTTPS://Updates.Tavrix.app/feed.xml\n", "HTTPS://Updates.Tavrix.app/feed.xml"},
        {"http://updates.tavrix.app/appcast.xml", std::nullopt},
        {"https://", std::nullopt},
        {"https:///appcast.xml", std::nullopt},
        {"https://updates.tavrix.app/app cast.xml", std::nullopt},
        {"ftp://updates.tavrix.app/appcast.xml", std::nullopt},
    };
    for (const Row& row : rows) {
        const Check check = runCheck(row.feedURL, body);
        const std::string label = row.feedURL.value_or("<none>");
        if (!row.fetched) {
            EXPECT_EQ(check.outcome, Outcome(Outcome::Unavailable{Reason::InvalidFeedURL{}})) << label;
            // The outcome alone would not show whether a request had gone out before the address
            // was refused.
            EXPECT_TRUE(check.requests.empty()) << label;
            continue;
        }
        ASSERT_EQ(check.requests.size(), 1u) << label;
        const HTTPSRequest& request = check.requests[0];
        EXPECT_EQ(request.url, *row.fetched);
        // 128 KiB, the cap handed to the fetcher; a kind of fetch error, tooLarge, exists beside
        // it.
        EXPECT_EQ(request.maxBytes, 131072u);
        EXPECT_EQ(request.timeout, std::chrono::seconds(15));
        const std::vector<std::pair<std::string, std::string>> headers = {
            {"Accept", "application/xml, application/rss+xml, text/xml"},
            {"User-Agent", "Tavrix/" + AppIdentity::version()}};
        // Compares a vector of pairs, so the order of the headers counts as well as their text.
        EXPECT_EQ(request.headers, headers);
        EXPECT_TRUE(check.outcome.is<Outcome::UpdateAvailable>()) << label;
    }
}

// The outcome keeps just the host: port 8443, the path and the fetcher's own message are all
// dropped, whichever of the three kinds occurred.
TEST(HTTPSAppcastUpdateChecker, EveryFetchFailureIsTheFeedHostUnreachable) {
    using Kind = HTTPSFetchError::Kind;
    for (Kind kind : {Kind::transport, Kind::unacceptableResponse, Kind::tooLarge}) {
        const Check check = runCheck("https://feeds.example.org:8443/appcast.xml",
                                     makeErr(HTTPSFetchError{kind, "HTTP status 301"}));
        EXPECT_EQ(check.outcome, Outcome(Outcome::Unavailable{Reason::UnreachableHost{"feeds.example.org"}}));
    }
}

// Reading the settings keeps text exactly as stored, including the spaces around the address;
// trimming happens in the validity checks, which is why the padded address still counts as
// configured.
TEST(HTTPSAppcastUpdateChecker, ConfigurationAndPreference) {
    PropertyList info;
    info.entries["SUFeedURL"] = std::string(" https://updates.tavrix.app/appcast.xml ");
    info.entries["SUPublicEDKey"] = std::string("key");
    info.entries["SUEnableAutomaticChecks"] = true;
    const auto config = SparkleManifestConfiguration::from(&info);
    EXPECT_EQ(config, (SparkleManifestConfiguration{" https://updates.tavrix.app/appcast.xml ", "key", true}));
    EXPECT_TRUE(config.isConfiguredForOnlineChecks());

    // A value of the wrong type reads like a missing one: the number gives an empty address and
    // the text "YES" gives false. The blank key has the right type and is kept as it is.
    PropertyList wrongTypes;
    wrongTypes.entries["SUFeedURL"] = int64_t(1);
    wrongTypes.entries["SUPublicEDKey"] = std::string(" \t");
    wrongTypes.entries["SUEnableAutomaticChecks"] = std::string("YES");
    const auto fallback = SparkleManifestConfiguration::from(&wrongTypes);
    EXPECT_EQ(fallback, (SparkleManifestConfiguration{"", " \t", false}));
    EXPECT_FALSE(fallback.isFeedURLValidHTTPS());
    EXPECT_EQ(SparkleManifestConfiguration::from(nullptr), SparkleManifestConfiguration{});

    // A blank key affects signed updates alone; the feed address stays valid. Each call to from()
    // reads the list afresh, so the change is seen at once.
    info.entries["SUPublicEDKey"] = std::string("  ");
    EXPECT_TRUE(SparkleManifestConfiguration::from(&info).isFeedURLValidHTTPS());
    EXPECT_FALSE(SparkleManifestConfiguration::from(&info).isConfiguredForSignedUpdates());

    // Restores a full configuration before the checker is built, so the false results below can't
    // be blamed on a missing key.
    info.entries["SUPublicEDKey"] = std::string("key");
    HTTPSAppcastUpdateChecker checker(
        &info, [] { return std::string("1.0"); }, [] { return std::string("1"); },
        [] { return std::optional<std::string>("T"); }, std::make_shared<FakeFetcher>(std::string()));
    EXPECT_FALSE(checker.automaticChecksEnabled()) << "the bundle's setting does not start the preference";
    checker.setAutomaticChecksEnabled(true);
    EXPECT_TRUE(checker.automaticChecksEnabled());
    EXPECT_FALSE(checker.isAdHocBuild());
    EXPECT_FALSE(checker.isSparkleLinked());
    // Stays false although the preference was just set to true: the stored preference and the
    // support for it are independent answers.
    EXPECT_FALSE(checker.supportsAutomaticChecks());
}

// The expected texts fix the key order and the names, so a change to either breaks this test. An
// absent address is left out instead of being written as null, a case without values becomes an
// empty object, and the unnamed value of Custom is stored under "_0".
TEST(UpdateCheckOutcome, TravelsAsOneKeyPerCase) {
    struct Row {
        Outcome outcome;
        const char* text;
    };
    const Row rows[] = {
        {Outcome::UpToDate{"1.2"}, R"({"upToDate":{"currentVersion":"1.2"}})"},
        {Outcome::SparkleManaged{}, R"({"sparkleManaged":{}})"},
        {Outcome::Unavailable{Reason::InvalidFeedURL{}}, R"({"unavailable":{"reason":{"invalidFeedURL":{}}}})"},
        {Outcome::Unavailable{Reason::UnreachableHost{"h"}},
         R"({"unavailable":{"reason":{"unreachableHost":{"host":"h"}}}})"},
        {Outcome::Unavailable{Reason::Custom{"t"}}, R"({"unavailable":{"reason":{"custom":{"_0":"t"}}}})"},
        {available("2.0", std::nullopt, true),
         R"({"updateAvailable":{"latestVersion":"2.0","hasEdDSASignature":true,"isAdHocBuild":false}})"},
        {available("2.0", kZip, false, "https://tavrix.app/n", true),
         R"({"updateAvailable":{"latestVersion":"2.0","downloadURL":"https://downloads.tavrix.app/Tavrix-2.0.zip","releaseNotesURL":"https://tavrix.app/n","hasEdDSASignature":false,"isAdHocBuild":true}})"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(json::encode(row.outcome).value(), row.text);
        auto decoded = json::parse<Outcome>(row.text);
        ASSERT_TRUE(decoded) << row.text;
        EXPECT_EQ(*decoded, row.outcome);
    }
    // An object with no case, two cases or a case beside an unknown key is refused, at the outer
    // level or for the reason within. The last text lacks isAdHocBuild, which has no default on
    // reading.
    const char* rejected[] = {R"({"unavailable":{"reason":{}}})", R"({})",
                              R"({"upToDate":{"currentVersion":"1"},"sparkleManaged":{}})",
                              R"({"upToDate":{"currentVersion":"1"},"x":1})",
                              R"({"updateAvailable":{"latestVersion":"2.0","hasEdDSASignature":true}})"};
    for (const char* text : rejected) EXPECT_FALSE(json::parse<Outcome>(text)) << text;
    EXPECT_EQ(json::parse<Outcome>(R"({"unavailable":{"reason":{}}})").error().message,
              "Invalid number of keys found, expected one.");
}

TEST(UpdateCheckOutcome, UnavailableMessagesInTheChosenLanguage) {
    // The main bundle path is shared by the whole process. The cache is cleared after each change
    // of path, so lookups don't reuse strings loaded under the previous one.
    Bundle::setMainBundlePath(std::filesystem::path(testpaths::bundleDir));
    L10n::clearBundleCache();
    EXPECT_EQ(Outcome(Outcome::Unavailable{Reason::UnreachableHost{"updates.tavrix.app"}})
                  .localizedUnavailableMessage(AppLanguage::en),
              "Cannot reach updates.tavrix.app.");
    EXPECT_EQ(Reason(Reason::InvalidFeedURL{}).localizedMessage(AppLanguage::en),
              "The update feed address is not valid.");
    // Custom text is returned unchanged in any case: "%@" is not treated as a placeholder, and the
    // German setting makes no difference.
    EXPECT_EQ(Reason(Reason::Custom{"as is %@"}).localizedMessage(AppLanguage::de), "as is %@");
    EXPECT_EQ(Outcome(Outcome::UpToDate{"1"}).localizedUnavailableMessage(AppLanguage::en), std::nullopt);
    // The checks above are EXPECTs, which don't leave the test on failure, so this reset is still
    // reached and later tests don't inherit the path.
    Bundle::setMainBundlePath(std::nullopt);
    L10n::clearBundleCache();
}

} // namespace
} // namespace tavrix
