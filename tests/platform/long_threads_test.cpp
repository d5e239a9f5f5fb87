// Long threads: each is asked to stop and joined, and none starts once shut-down began, until the
// program is started again.
#include "platform/long_threads.hpp"
#include "support/deadline.hpp"

#include <gtest/gtest.h>

#include <poll.h>

#include <atomic>
#include <future>
#include <thread>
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

    // The program started again in the same process: a new thread runs, and its sleep on the
    // closing signal lasts until the next close.
    threads.reopen();
    EXPECT_FALSE(threads.closing().requested());
    pollfd waiting{.fd = threads.closing().fd(), .events = POLLIN, .revents = 0};
    EXPECT_EQ(::poll(&waiting, 1, 0), 0) << "the closing signal's file is still readable";
    std::atomic<bool> slept_on{false};
    const auto again = threads.start("velto-again", [&] { slept_on = threads.closing().sleep_for(50ms); }, nullptr);
    ASSERT_TRUE(again.has_value()) << again.error();
    threads.join(*again);
    EXPECT_TRUE(slept_on.load()) << "the sleep was cut short by the earlier close";
}

// An owner joins its own thread without asking it to stop (a session that ends by itself, or that
// its owner asked through its own signal); the thread is gone from the set, and stop_all still
// stops the others.
TEST(LongThreads, JoinWaitsForOneThreadOnly) {
    LongThreads threads;
    StopSignal mine;
    std::atomic<bool> mine_ended{false};
    auto id = threads.start(
        "velto-mine", [&] {
            EXPECT_TRUE(mine.sleep_for(50ms));
            mine_ended = true;
        },
        [&] { mine.request(); });
    ASSERT_TRUE(id);
    auto other = std::make_shared<StopSignal>();
    ASSERT_TRUE(threads.start("velto-other", [other] { other->sleep_for(std::chrono::hours(1)); },
                              [other] { other->request(); }));

    threads.join(*id);
    EXPECT_TRUE(mine_ended.load()) << "join returned before the thread ended";
    EXPECT_FALSE(other->requested());
    EXPECT_EQ(threads.running(), 1U);
    threads.join(*id);  // joined already: returns at once

    threads.stop_all();
    EXPECT_TRUE(other->requested());
    EXPECT_TRUE(threads.closing().requested());
    EXPECT_EQ(threads.running(), 0U);
}

// A play session that ends while Velto closes is joined by its owner and by the close at once: the
// owner's join, made once the close has taken the thread to join it, still returns only when the
// thread has ended, since the owner goes on to free what the thread uses.
TEST(LongThreads, AJoinWhileTheCloseJoinsTheSameThreadWaitsForItsEnd) {
    LongThreads threads;
    StopSignal stop;
    std::atomic<bool> ended{false};
    std::promise<void> taken;
    auto id = threads.start(
        "velto-session", [&] {
            stop.sleep_for(std::chrono::hours(1));
            std::this_thread::sleep_for(300ms);  // writing the time played
            ended = true;
        },
        [&] {
            // stop_all asks once it holds the thread to join.
            stop.request();
            taken.set_value();
        });
    ASSERT_TRUE(id);
    auto closing = std::async(std::launch::async, [&] { threads.stop_all(); });
    {
        const testing::Deadline limit(10s, "the close never asked the session to stop, or the join never returned");
        taken.get_future().wait();
        threads.join(*id);
    }
    EXPECT_TRUE(ended.load()) << "the join returned while the close was still joining the thread";
    const testing::Deadline limit(10s, "the close never returned");
    closing.wait();
}

// The program started again while the close still joins the last one's threads: until the close
// has joined them all, the closing signal stays set and no new thread starts.
TEST(LongThreads, AReopenWhileTheCloseJoinsDoesNothing) {
    LongThreads threads;
    StopSignal stop;
    std::promise<void> asked;
    std::promise<void> let_end;
    std::shared_future<void> may_end = let_end.get_future().share();
    ASSERT_TRUE(threads.start(
        "velto-slow", [&stop, may_end] {
            stop.sleep_for(std::chrono::hours(1));
            may_end.wait();  // still writing what it must before it ends
        },
        [&] {
            stop.request();
            asked.set_value();
        }));
    auto closing = std::async(std::launch::async, [&] { threads.stop_all(); });
    {
        const testing::Deadline limit(10s, "the close never asked the thread to stop");
        asked.get_future().wait();
    }
    threads.reopen();
    EXPECT_TRUE(threads.closing().requested()) << "the reopen cleared the closing signal during the close";
    const auto early = threads.start("velto-early", [] {}, nullptr);
    EXPECT_FALSE(early.has_value()) << "a thread started while the close was still joining";
    if (early) threads.join(*early);
    let_end.set_value();
    {
        const testing::Deadline limit(10s, "the close never returned");
        closing.wait();
    }
    // Once the close has returned, the program may start again.
    threads.reopen();
    EXPECT_FALSE(threads.closing().requested());
    const auto again = threads.start("velto-again", [] {}, nullptr);
    ASSERT_TRUE(again.has_value()) << again.error();
    threads.join(*again);
}

TEST(StopSignal, SleepRunsItsTimeUnlessRequested) {
    StopSignal signal;
    EXPECT_TRUE(signal.sleep_for(1ms));
    signal.request();
    EXPECT_FALSE(signal.sleep_for(std::chrono::hours(1)));
    EXPECT_TRUE(signal.flag().load());
    // Its file stays readable, for a wait on it together with a process.
    pollfd waiting{.fd = signal.fd(), .events = POLLIN, .revents = 0};
    EXPECT_EQ(::poll(&waiting, 1, 0), 1);
}

}  // namespace
}  // namespace velto::platform
