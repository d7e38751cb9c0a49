#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace couchwave::test {

// Runs the body in a process of its own: GoogleTest starts this test binary anew with only
// the calling test, which runs up to here and then the body. For tests of process-wide
// state (what start-up loads) that the tests before them in the same process have changed.
// A failure in the body fails the test.
inline void inFreshProcess(const std::function<void()>& body)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            body();
            std::fflush(stdout);
            std::exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace couchwave::test
