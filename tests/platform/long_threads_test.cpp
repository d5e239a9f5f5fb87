// Long threads: each is asked to stop and joined, and none starts once shut-down began.
#include "platform/long_threads.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace velto::platform {
namespace {

using namespace std::chrono_literals;

// Each thread sleeps on its own signal for far longer than a test may take: only the stop
// request ends it, and stop_all returns only once both bodies have run to their end.
TEST(LongThreads, StopAllAsksEveryThreadAndJoinsIt) {
    LongThreads threads;
    std::atomic<int> finished{0};
    for (int i = 0; i < 2; ++i) {
        auto signal = std::make_shared<StopSignal>();
        ASSERT_TRUE(threads.start(
            "velto-test", [signal, &finished] {
                EXPECT_FALSE(signal->sleep_for(std::chrono::hours(1)));
                finished.fetch_add(1);
            },
            [signal] { signal->request(); }));
    }
    EXPECT_EQ(threads.running(), 2U);
    threads.stop_all();
    EXPECT_EQ(finished.load(), 2);
    EXPECT_EQ(threads.running(), 0U);

    auto late = threads.start("velto-late", [] {}, nullptr);
    ASSERT_FALSE(late.has_value());
    EXPECT_EQ(late.error(), "Velto is closing");
}

TEST(StopSignal, SleepRunsItsTimeUnlessRequested) {
    StopSignal signal;
    EXPECT_TRUE(signal.sleep_for(1ms));
    signal.request();
    EXPECT_FALSE(signal.sleep_for(std::chrono::hours(1)));
    EXPECT_TRUE(signal.flag().load());
}

}  // namespace
}  // namespace velto::platform
