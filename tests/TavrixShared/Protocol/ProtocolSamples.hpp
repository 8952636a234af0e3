#pragma once
// Values with every member away from its default, so a member that is written under the
// wrong key, read from the wrong key or dropped shows in a round trip.

#include "TavrixShared/Protocol/CoreStateSnapshot.hpp"
#include "TavrixShared/Services/TavrixBackupBundle.hpp"
#include "TavrixShared/Support/Json.hpp"

#include <gtest/gtest.h>

#include <string_view>

namespace tavrix::samples {

inline constexpr std::string_view kBandUUID = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F";

EQBand band(int index);
EQPreset preset(int bandCount);
TavrixBackupBundle backupBundle();
/// Every optional present, every list and map filled, every flag set against its default.
CoreStateSnapshot fullSnapshot();

/// A text that must not read as a T, and the failure message it must give (empty: any).
struct Refusal {
    std::string_view text;
    std::string_view message;
};

template <class T, size_t N> void expectRefused(const Refusal (&cases)[N]) {
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.text);
        const auto value = json::parse<T>(c.text);
        ASSERT_FALSE(value.ok());
        if (!c.message.empty()) {
            EXPECT_EQ(value.error().message, c.message);
        }
    }
}

} // namespace tavrix::samples
