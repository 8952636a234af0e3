/*
 * Checks the log of frames that could not be decoded, which repeats an error only after a minute
 * and remembers a limited number of them. The caller passes the time in, in seconds, so the test
 * needs no clock, and the finished lines go to a callback.
 */
#include "TavrixUI/Shell/Model/UndecodableFrameLog.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tavrix;

TEST(UndecodableFrameLog, EachDistinctErrorIsLoggedAtMostOnceAMinuteAndTheMemoryStaysBounded) {
    std::vector<std::string> lines;
    UndecodableFrameLog log([&](std::string line) { lines.push_back(std::move(line)); });
    EXPECT_TRUE(log.report(R"({"snapshot":{"_0":{}}})", "snapshot._0.isOn: missing", 100));
    EXPECT_FALSE(log.report(R"({"snapshot":{"_0":{}}})", "snapshot._0.isOn: missing", 159.9));
    // A different error for the same frame has its own minute, and a time earlier than the last
    // one is accepted.
    EXPECT_TRUE(log.report(R"({"snapshot":{"_0":{}}})", "snapshot._0.isBypassed: missing", 120));
    // Exactly 60 after the first logging is enough; the refused report at 159.9 did not restart
    // the wait.
    EXPECT_TRUE(log.report(R"({"snapshot":{"_0":{}}})", "snapshot._0.isOn: missing", 160));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0],
              "Warn: UI dropped an undecodable frame from the core (case snapshot): snapshot._0.isOn: missing");

    // A flood of different errors forgets the oldest instead of growing without end; a
    // forgotten error is logged again.
    for (int i = 0; i < 200; ++i) log.report("{}", "error " + std::to_string(i), 200);
    EXPECT_TRUE(log.report("{}", "error 0", 201));
    EXPECT_FALSE(log.report("{}", "error 199", 201));
}

TEST(UndecodableFrameLog, TheCaseIsTheOneKeyOfAnObjectAndNothingElse) {
    EXPECT_EQ(UndecodableFrameLog::caseNameOf(R"({"showEQ":{"toggleIfVisible":1}})"), "showEQ");
    EXPECT_EQ(UndecodableFrameLog::caseNameOf("{}"), "");
    EXPECT_EQ(UndecodableFrameLog::caseNameOf(R"({"a":{},"b":{}})"), "");
    EXPECT_EQ(UndecodableFrameLog::caseNameOf("[1]"), "");
    EXPECT_EQ(UndecodableFrameLog::caseNameOf("not json"), "");
}
