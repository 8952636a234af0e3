#pragma once
// The published equalizer files under fixtures/ and small builders of import texts.

#include "TavrixUI/Graph/Model/GraphBands.hpp"
#include "TestSupport/TestPaths.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace tavrix::test {

inline std::filesystem::path profileFixturesDir() {
    return std::filesystem::path(testpaths::sourceDir) / "tests/TavrixUI/Profiles/Model/fixtures";
}

inline std::string readProfileFixture(const std::string& name) {
    std::ifstream in(profileFixturesDir() / name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

/// The fixture files whose names end in `suffix` ("ParametricEQ.txt"), sorted by name.
inline std::vector<std::string> profileFixtureNames(const std::string& suffix) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(profileFixturesDir())) {
        const std::string name = e.path().filename().string();
        if (name.ends_with(suffix)) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

/// A band of the given values with a fresh id.
inline EQBand testBand(FilterType type, double freq, double gain, double q, bool enabled = true) {
    EQBand b = graphBand(type, freq, gain, q);
    b.enabled = enabled;
    return b;
}

/// The text with every line feed replaced by `lineEnd`.
inline std::string withLineEnds(const std::string& text, const std::string& lineEnd) {
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += lineEnd;
        else
            out += c;
    }
    return out;
}

} // namespace tavrix::test

#include "Platform/Bundle/Bundle.hpp"

#include <gtest/gtest.h>

namespace tavrix::test {

/// The built UI bundle as the main bundle, so texts and the shipped catalogue are the real ones.
class ShippedBundleTest : public ::testing::Test {
protected:
    void SetUp() override { Bundle::setMainBundlePath(std::filesystem::path(testpaths::uiBundleDir)); }
    void TearDown() override { Bundle::setMainBundlePath(std::nullopt); }
};

} // namespace tavrix::test
