/*
 * Checks the scan of the helper's command line, with a table of argument lists against the values
 * read, and the text of its usage line. Arguments the scan cannot use are passed over without an
 * error.
 */
#include "TavrixUI/Shell/Model/UIProgramArguments.hpp"

#include <gtest/gtest.h>

#include <vector>

using namespace tavrix;

namespace {

struct ScanCase {
    const char* name;
    std::vector<std::string_view> args;
    // In order: the ipc descriptor, the telemetry descriptor, the prewarm flag. -1 stands for no
    // value read, though negative numbers parse too, as -3 shows.
    UIProgramArguments expected;
};

} // namespace

TEST(UIProgramArguments, TheScanReadsFlagsLeftToRightAndSkipsABadFlagAlone) {
    // A flag consumes the next word only if that parses as a 32-bit int. In --telemetry-fd
    // --ipc-fd 4 the second word is no number, so it is read as a flag itself and takes the 4.
    const ScanCase cases[] = {
        {"nothing", {}, {-1, -1, false}},
        {"ipc flag last", {"--ipc-fd"}, {-1, -1, false}},
        {"letter", {"--ipc-fd", "x"}, {-1, -1, false}},
        {"empty value", {"--ipc-fd", ""}, {-1, -1, false}},
        {"lone sign", {"--ipc-fd", "-"}, {-1, -1, false}},
        {"too large", {"--ipc-fd", "2147483648"}, {-1, -1, false}},
        {"negative parses", {"--ipc-fd", "-3"}, {-3, -1, false}},
        {"plus sign", {"--ipc-fd", "+7"}, {7, -1, false}},
        {"later wins", {"--ipc-fd", "5", "--ipc-fd", "6"}, {6, -1, false}},
        {"bad telemetry value is an argument of its own",
         {"--ipc-fd", "5", "--telemetry-fd", "x", "--prewarm"},
         {5, -1, true}},
        {"skipped flag's value read as a flag", {"--telemetry-fd", "--ipc-fd", "4"}, {4, -1, false}},
        {"negative telemetry", {"--telemetry-fd", "-1", "--ipc-fd", "4"}, {4, -1, false}},
        {"both and prewarm", {"--prewarm", "--ipc-fd", "3", "--telemetry-fd", "4"}, {3, 4, true}},
        {"no equals form, no case folding", {"--ipc-fd=3", "--IPC-FD", "3", "--ipc", "3"}, {-1, -1, false}},
        {"smallest int32", {"--ipc-fd", "-2147483648"}, {-2147483647 - 1, -1, false}},
        {"blank inside", {"--ipc-fd", " 3"}, {-1, -1, false}},
        {"two signs", {"--ipc-fd", "+-3"}, {-1, -1, false}},
    };
    for (const auto& c : cases) EXPECT_EQ(UIProgramArguments::scan(c.args), c.expected) << c.name;
}

TEST(UIProgramArguments, TheUsageLineNamesTheHelperAndTheApplication) {
    EXPECT_EQ(UIProgramArguments::usageLine(), "TavrixUI is an internal UI helper launched by Tavrix.\n");
}
