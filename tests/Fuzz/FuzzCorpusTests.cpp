/*
 * Runs the fuzz properties in an ordinary test build, first on the seed files as they are and then
 * on random mutations of them. The targets table ties each corpus folder to its check, and both
 * tests walk it. Seeds are read from the source tree, so that tree must be present at run time.
 */
#include "Fuzz/FuzzChecks.hpp"
#include "TavrixShared/Services/TavrixBackupBundle.hpp"
#include "TavrixUI/Profiles/Model/AutoEQParser.hpp"
#include "TestSupport/TestPaths.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <vector>

namespace tavrix::fuzz {
namespace {

namespace fs = std::filesystem;
using Check = std::function<std::optional<std::string>(std::string_view)>;

// Binary mode keeps every byte as stored. Directory order is unspecified, so the index in a
// failure message need not match a sorted listing.
std::vector<std::string> seeds(std::string_view folder) {
    std::vector<std::string> out;
    for (const auto& e :
         fs::directory_iterator(fs::path(testpaths::sourceDir) / "tests/Fuzz/corpus" / folder)) {
        std::ifstream in(e.path(), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        out.push_back(s.str());
    }
    return out;
}

// A fixed-seed stand-in for the fuzzer where clang is not at hand: byte flips, inserted
// bytes, cut and repeated slices of the seeds.
std::string mutate(std::string s, std::mt19937& rng) {
    std::uniform_int_distribution<int> byte(0, 255), op(0, 3);
    const int edits = 1 + static_cast<int>(rng() % 8);
    for (int i = 0; i < edits; ++i) {
        // An empty string gets position 0, which avoids a modulo by zero and is still a valid
        // place to insert or erase.
        const size_t at = s.empty() ? 0 : rng() % s.size();
        switch (op(rng)) {
        case 0:
            if (!s.empty()) s[at] = static_cast<char>(byte(rng));
            break;
        case 1: s.insert(at, 1, static_cast<char>(byte(rng))); break;
        case 2: s.erase(at, rng() % 16); break;
        // substr makes a copy first, so inserting into the same string is fine. With "abcd",
        // position 1 and length 2, the result is "abcbcd".
        case 3: s.insert(at, s.substr(at, rng() % 64)); break;
        }
    }
    return s;
}

struct Target {
    const char* folder;
    Check check;
};
const Target targets[] = {
    {"backup", checkBackupDecoder}, {"logline", checkTextCleaners}, {"presetparser", checkPresetParser}};

TEST(FuzzCorpus, EverySeedHoldsTheProperties) {
    for (const auto& t : targets) {
        const auto inputs = seeds(t.folder);
        // An empty folder would otherwise pass without checking anything.
        ASSERT_FALSE(inputs.empty()) << t.folder;
        for (size_t i = 0; i < inputs.size(); ++i) EXPECT_EQ(t.check(inputs[i]), std::nullopt) << t.folder << " " << i;
    }
    // The round trip is only exercised from seeds that import.
    size_t accepted = 0;
    for (const auto& s : seeds("backup")) accepted += TavrixBackupBundle::decodeAndSanitize(s).ok();
    EXPECT_GE(accepted, 2u);
    for (const auto& s : seeds("presetparser")) EXPECT_TRUE(AutoEQParser::parse(s, std::nullopt, AppLanguage::en).ok());
}

TEST(FuzzCorpus, MutatedSeedsHoldTheProperties) {
    // One generator runs on through all targets, so adding a seed file also changes the mutations
    // that follow.
    std::mt19937 rng(20260501);
    for (const auto& t : targets) {
        const auto inputs = seeds(t.folder);
        for (int i = 0; i < 10000; ++i) {
            const std::string input = mutate(inputs[static_cast<size_t>(i) % inputs.size()], rng);
            const auto failure = t.check(input);
            ASSERT_EQ(failure, std::nullopt) << t.folder << " input " << testing::PrintToString(input);
        }
    }
}

} // namespace
} // namespace tavrix::fuzz
