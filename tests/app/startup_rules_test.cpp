// The image-worker count and the quiet Steam sync decision.
#include "app/startup_rules.hpp"

#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace velto::app {
namespace {

TEST(ImageWorkerCount, BoundedFromTwoToFour) {
    // The counts are half the processors, rounded down and held between 2 and 4: 5 gives 2, 6 and
    // 7 give 3, and 8 gives 4. Zero is in the list because the standard library reports it when
    // the number of processors is unknown.
    const std::pair<unsigned, unsigned> cases[] = {
        {0, 2}, {1, 2}, {2, 2}, {5, 2}, {6, 3}, {7, 3}, {8, 4}, {9, 4}, {64, 4}, {std::numeric_limits<unsigned>::max(), 4},
    };
    for (const auto& [processors, workers] : cases) {
        SCOPED_TRACE(processors);
        EXPECT_EQ(image_worker_count(processors), workers);
    }
}

TEST(QuietSyncDue, EachConditionAndTheSixHourBoundary) {
    // A fixed time keeps the cases independent of the real clock.
    constexpr std::int64_t NOW = 1'700'000'000;
    constexpr std::int64_t MIN = std::numeric_limits<std::int64_t>::min();
    constexpr std::int64_t MAX = std::numeric_limits<std::int64_t>::max();
    struct Case {
        const char* name;
        QuietSyncInputs in;
        bool due;
    };
    // The boundary is inclusive: 6 * 3600 = 21,600 seconds is due and 21,599 is not. The extreme
    // cases catch a plain subtraction that overflows: NOW - (MIN + NOW) is 2^63, one more than the
    // type holds, yet must count as long ago. In the other direction, -2 - MAX falls below MIN and
    // could wrap to a large positive age, yet a sync in the future must not be due.
    const Case cases[] = {
        {"six hours since the last sync", {false, "76561197960287930", NOW - 21'600, NOW, true}, true},
        {"one second short of six hours", {false, "76561197960287930", NOW - 21'599, NOW, true}, false},
        {"never synced", {false, "someone", 0, NOW, true}, true},
        {"switched off by the environment", {true, "someone", 0, NOW, true}, false},
        {"no Steam profile", {false, "", 0, NOW, true}, false},
        {"an art run has started", {false, "someone", 0, NOW, false}, false},
        {"last sync in the future", {false, "someone", NOW + 1, NOW, true}, false},
        {"last sync at now", {false, "someone", NOW, NOW, true}, false},
        {"clock before 1970", {false, "someone", 0, 0, true}, false},
        {"last sync hugely in the past overflows", {false, "someone", MIN, NOW, true}, true},
        {"last sync one past the overflow", {false, "someone", MIN + NOW, NOW, true}, true},
        {"last sync hugely in the future", {false, "someone", MAX, NOW, true}, false},
        {"both extremes", {false, "someone", MIN, MAX, true}, true},
        {"future beyond a negative now", {false, "someone", MAX, -2, true}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(quiet_sync_due(c.in), c.due);
    }
}

TEST(QuietSyncDue, EnvironmentSwitchesItOffWithAnyValue) {
    // Being set is what counts, not the value: an empty string and "0" switch the sync off too,
    // and only an unset variable leaves it on.
    const std::pair<const char*, bool> cases[] = {{nullptr, false}, {"", true}, {"0", true}, {"1", true}};
    for (const auto& [value, off] : cases) {
        SCOPED_TRACE(value ? value : "(unset)");
        testing::EnvGuard no_sync("VELTO_NO_SYNC", value);
        EXPECT_EQ(quiet_sync_switched_off(), off);
    }
}

TEST(UnixSeconds, WholeSecondsAndZeroBefore1970) {
    using std::chrono::system_clock;
    // The 999 milliseconds are dropped, not rounded up to the next second.
    EXPECT_EQ(unix_seconds(system_clock::from_time_t(1'700'000'000) + std::chrono::milliseconds(999)), 1'700'000'000);
    EXPECT_EQ(unix_seconds(system_clock::from_time_t(0)), 0);
    // A day before 1970 gives 0 and not -86,400, so callers never get a negative time from such a
    // clock.
    EXPECT_EQ(unix_seconds(system_clock::from_time_t(-86'400)), 0);
}

}  // namespace
}  // namespace velto::app
