/*
 * Checks which levels the log echoes to standard error at each echo setting, and that lines stay
 * in memory even when they are not echoed.
 */
#include "platform/log.h"

#include <gtest/gtest.h>

using namespace aq;

namespace {

TEST(Log, WarningsAndErrorsReachStandardErrorByDefaultAndInformationOnlyWhenAsked) {
    auto written = [] {
        testing::internal::CaptureStderr();
        Log::Info("tick paid");
        Log::Warning("line 3 ignored");
        Log::Error("cannot write settings");
        return testing::internal::GetCapturedStderr();
    };
    EXPECT_EQ(written(), "warning: line 3 ignored\nerror: cannot write settings\n");
    Log::SetEcho(LogLevel::Info);
    EXPECT_EQ(written(), "tick paid\nwarning: line 3 ignored\nerror: cannot write settings\n");
    Log::SetEcho(std::nullopt);
    EXPECT_EQ(written(), "");
    // The setting outlives this test, so the default is put back for later ones.
    Log::SetEcho(LogLevel::Warning);
    EXPECT_TRUE(Log::Contains("tick paid", LogLevel::Info)) << "memory keeps every level";
}

} // namespace
