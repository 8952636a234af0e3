/*
 * Signs small throwaway app bundles on disk and checks which team and keychain entitlement are
 * read back from them. The fixture gives each test an empty temporary folder; a test writes a
 * program file in the bundle layout, signs it and then inspects it by path. One path is inspected
 * twice, before and after its program changes, so the second answer has to come from the file as
 * it then is. The running test process is asked about too, both directly and through the helper
 * functions.
 */
#include "TavrixShared/Services/CodeSigningInspector.hpp"

#include "Platform/Security/CodeSignature.hpp"
#include "TavrixShared/Support/Json.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace tavrix {

namespace CodeSigningInspector {
// GoogleTest finds this printer by argument-dependent lookup, so it has to stay in the namespace
// that holds SigningIdentity; elsewhere a failed comparison would not use it. The flag prints as 1
// or 0.
void PrintTo(const SigningIdentity& s, std::ostream* os) {
    *os << "{" << s.teamIdentifier.value_or("<absent>") << ", " << s.hasDataProtectionKeychainEntitlement << "}";
}
} // namespace CodeSigningInspector

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
using CodeSigningInspector::SigningIdentity;

class CodeSigningInspectorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X's in place, which is why the path goes into a mutable string
        // first and root is set only after the call succeeded.
        std::string pattern = (fs::temp_directory_path() / "tavrix-inspector-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
    }
    void TearDown() override {
        // The error_code overload reports instead of throwing, so a failed cleanup does not fail
        // the test.
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    fs::path root;
};

TEST_F(CodeSigningInspectorTest, TeamAndKeychainEntitlementFollowTheSignature) {
    struct Case {
        const char* what;
        std::optional<std::string> team;
        std::optional<Json> entitlements;
        SigningIdentity expected;
    };
    // The flag is expected only together with a team, and then needs either a group list holding a
    // text or a non-blank application identifier. The ad hoc row has groups but no team, so it
    // stays false; the row with an empty list is rescued by its application identifier.
    const Case cases[] = {
        {"team with keychain groups", "ABCDE12345", Json{{"keychain-access-groups", {"ABCDE12345.tavrix"}}},
         {"ABCDE12345", true}},
        {"team trimmed, no entitlements", " ABCDE12345\n", std::nullopt, {"ABCDE12345", false}},
        {"blank team", " \t\n", Json{{"keychain-access-groups", {"g"}}}, {std::nullopt, false}},
        {"ad hoc with keychain groups", std::nullopt, Json{{"keychain-access-groups", {"g"}}},
         {std::nullopt, false}},
        {"empty groups alone", "ABCDE12345", Json{{"keychain-access-groups", Json::array()}}, {"ABCDE12345", false}},
        {"empty groups but an application identifier", "ABCDE12345",
         Json{{"keychain-access-groups", Json::array()}, {"com.apple.application-identifier", "ABCDE12345.app"}},
         {"ABCDE12345", true}},
        {"groups that are not texts, blank application identifier", "ABCDE12345",
         Json{{"keychain-access-groups", {1}}, {"com.apple.application-identifier", "  "}}, {"ABCDE12345", false}},
        {"groups of the wrong type", "ABCDE12345", Json{{"keychain-access-groups", "ABCDE12345.tavrix"}},
         {"ABCDE12345", false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The row's index names its bundle (0.app, 1.app and so on), so no row sees files signed
        // for an earlier one. This needs the loop to bind by reference, since a copy would not lie
        // inside the array.
        const fs::path exe = root / (std::to_string(&c - cases) + ".app") / "Contents" / "MacOS" / "Tavrix";
        fs::create_directories(exe.parent_path());
        // The unnamed stream closes at the end of the statement, so the bytes are on disk before
        // signing reads them.
        std::ofstream(exe, std::ios::binary) << "program";
        ASSERT_TRUE(security::signBundleExecutable(exe, {"com.tavrix.app", c.team, c.entitlements}));
        EXPECT_EQ(CodeSigningInspector::inspectExecutableUncached(exe), c.expected);
    }
}

TEST_F(CodeSigningInspectorTest, AnAlteredOrUnsignedProgramHasNoTeam) {
    const fs::path exe = root / "Tavrix.app" / "Contents" / "MacOS" / "Tavrix";
    fs::create_directories(exe.parent_path());
    std::ofstream(exe, std::ios::binary) << "program";
    ASSERT_TRUE(security::signBundleExecutable(exe, {"com.tavrix.app", "ABCDE12345",
                                                     Json{{"keychain-access-groups", {"g"}}}}));
    // Proves that the signature was good first; otherwise the empty identity expected below could
    // have another cause.
    ASSERT_EQ(CodeSigningInspector::inspectExecutableUncached(exe), (SigningIdentity{"ABCDE12345", true}));

    // Appending changes the program after it was signed, and the whole identity must then be
    // empty: the entitlement goes together with the team.
    std::ofstream(exe, std::ios::binary | std::ios::app) << "patched";
    EXPECT_EQ(CodeSigningInspector::inspectExecutableUncached(exe), SigningIdentity{});

    // The test program itself runs from no signed bundle.
    EXPECT_EQ(CodeSigningInspector::inspectCurrentProcessUncached(), SigningIdentity{});
    EXPECT_EQ(CodeSigningInspector::currentSigningIdentity(), SigningIdentity{});
    EXPECT_FALSE(CodeSigningInspector::hasStableDeveloperTeamID());
    EXPECT_FALSE(CodeSigningInspector::hasDataProtectionKeychainEntitlement());
}

} // namespace
} // namespace tavrix
