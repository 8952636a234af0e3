/*
 * Checks how the home directory is chosen: the innermost live ScopedHomeDirectory wins, then an
 * absolute HOME, then a fallback that does not depend on HOME. Both tests change HOME for the
 * whole process.
 */
#include "TavrixShared/Support/HomeFolder.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace tavrix;

TEST(HomeFolder, OverridesNestAndRestore) {
    ::setenv("HOME", "/home/from-env", 1);
    EXPECT_EQ(homeDirectory(), "/home/from-env");
    {
        ScopedHomeDirectory outer("/tmp/outer");
        EXPECT_EQ(homeDirectory(), "/tmp/outer");
        {
            ScopedHomeDirectory inner("/tmp/inner");
            EXPECT_EQ(homeDirectory(), "/tmp/inner");
        }
        EXPECT_EQ(homeDirectory(), "/tmp/outer");
    }
    EXPECT_EQ(homeDirectory(), "/home/from-env");
}

TEST(HomeFolder, ARelativeOrMissingHomeVariableIsNotTrusted) {
    ::setenv("HOME", "relative/home", 1);
    const auto fromUserDatabase = homeDirectory();
    EXPECT_TRUE(fromUserDatabase.is_absolute()) << fromUserDatabase;
    ::unsetenv("HOME");
    // Equal results show that a relative HOME is treated like an unset one.
    EXPECT_EQ(homeDirectory(), fromUserDatabase);
}
