// The UI thread's runtime: posting closures, borrowing the state, releasing it, and jobs. Each test
// makes its own application object, so one whose event loop has ended never affects another.
#include "ui/jobs.hpp"
#include "ui/ready.hpp"
#include "ui/ui_proxy.hpp"
#include "ui/ui_state.hpp"

#include "storage/library.hpp"
#include "storage/settings.hpp"
#include "support/temp_dir.hpp"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <map>
#include <thread>
#include <vector>

namespace velto::ui {
namespace {

int argc = 1;
char name[] = "velto-runtime-tests";
char* argv[] = {name, nullptr};

// Counts how often copies of it were destroyed, to see that a dropped closure freed its payload.
struct Payload {
    std::shared_ptr<int> destroyed;
    explicit Payload(std::shared_ptr<int> counter) : destroyed(std::move(counter)) {}
    Payload(Payload&& other) noexcept = default;
    ~Payload() {
        if (destroyed) ++*destroyed;
    }
};

TEST(UiProxyTest, ClosuresFromSeveralThreadsRunInEachThreadsOrderOnceTheLoopRuns) {
    QCoreApplication app(argc, argv);
    install_ui_proxy();
    const auto ui_thread = std::this_thread::get_id();
    std::map<int, std::vector<int>> seen;
    bool all_on_ui_thread = true;
    {
        std::vector<std::jthread> posters;
        for (int t = 0; t < 4; ++t) {
            posters.emplace_back([&, t] {
                for (int i = 0; i < 200; ++i) {
                    post_to_ui([&, t, i] {
                        seen[t].push_back(i);
                        all_on_ui_thread = all_on_ui_thread && std::this_thread::get_id() == ui_thread;
                    });
                }
            });
        }
    }  // every closure is posted before the loop runs
    post_to_ui([] { QCoreApplication::quit(); });
    QCoreApplication::exec();

    EXPECT_TRUE(all_on_ui_thread);
    ASSERT_EQ(seen.size(), 4u);
    for (const auto& [thread, order] : seen) {
        SCOPED_TRACE(thread);
        ASSERT_EQ(order.size(), 200u);
        EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
    }
}

TEST(UiProxyTest, ClosuresWithoutARunningLoopAreDestroyedUnrun) {
    auto destroyed = std::make_shared<int>(0);
    int ran = 0;
    post_to_ui([payload = Payload(destroyed), &ran] { ++ran; });  // no application, no proxy
    EXPECT_EQ(*destroyed, 1);

    QCoreApplication app(argc, argv);
    install_ui_proxy();
    EXPECT_TRUE(ui_proxy_ready());
    // Posted while the loop runs, handled only after it has ended.
    post_to_ui([&] {
        post_to_ui([payload = Payload(destroyed), &ran] { ++ran; });
        QCoreApplication::quit();
    });
    QCoreApplication::exec();
    EXPECT_FALSE(ui_proxy_ready());
    EXPECT_EQ(*destroyed, 1) << "still queued";
    QCoreApplication::processEvents();
    EXPECT_EQ(ran, 0);
    EXPECT_EQ(*destroyed, 2) << "handled and freed";

    post_to_ui([payload = Payload(destroyed), &ran] { ++ran; });  // posted after the loop ended
    EXPECT_EQ(*destroyed, 3);
    QCoreApplication::processEvents();
    EXPECT_EQ(ran, 0);
}

// One application, two event loops, as a test process runs one window after another: the next loop
// gets a proxy of its own, and nothing posted to the first one runs in it.
TEST(UiProxyTest, TheNextLoopStartsWithAFreshProxyAndNothingOfTheEndedOne) {
    QCoreApplication app(argc, argv);
    install_ui_proxy();
    auto destroyed = std::make_shared<int>(0);
    int stale = 0;
    post_to_ui([&] {
        post_to_ui([payload = Payload(destroyed), &stale] { ++stale; });  // queued as the loop ends
        QCoreApplication::quit();
    });
    QCoreApplication::exec();
    EXPECT_FALSE(ui_proxy_ready());
    post_to_ui([payload = Payload(destroyed), &stale] { ++stale; });  // between the two loops
    EXPECT_EQ(*destroyed, 1);

    install_ui_proxy();
    EXPECT_TRUE(ui_proxy_ready());
    EXPECT_EQ(*destroyed, 2) << "what was queued for the ended loop goes with its proxy";
    std::vector<int> ran;
    post_to_ui([&] { ran.push_back(1); });
    install_ui_proxy();  // the proxy serves a loop that has not ended: it stays, with what it holds
    post_to_ui([&] {
        ran.push_back(2);
        QCoreApplication::quit();
    });
    QTimer::singleShot(5000, &app, [] { QCoreApplication::quit(); });  // only reached when a closure never ran
    QCoreApplication::exec();
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
    EXPECT_EQ(stale, 0);
    EXPECT_EQ(*destroyed, 2);
}

TEST(UiStateTest, NestedBorrowIsRefusedAndAnEmptySlotDoesNothing) {
    EXPECT_FALSE(with_ui_state([](UiState&) { FAIL() << "no state yet"; }));
    set_ui_state_tls(std::make_shared<UiStateCell>());
    bool inner_ran = false;
    bool inner_answer = true;
    EXPECT_TRUE(with_ui_state([&](UiState& state) {
        state.result_known = true;
        inner_answer = with_ui_state([&](UiState&) { inner_ran = true; });
    }));
    EXPECT_FALSE(inner_answer);
    EXPECT_FALSE(inner_ran);
    EXPECT_TRUE(with_ui_state([](UiState& state) { EXPECT_TRUE(state.result_known); })) << "the borrow ended";
    clear_ui_state_tls();
    EXPECT_FALSE(with_ui_state([](UiState&) { FAIL() << "the state is gone"; }));
}

TEST(UiStateTest, ReleasingTheStateWritesQueuedSettingsAndStopsItsTimers) {
    QCoreApplication app(argc, argv);
    testing::TempDir dir;
    const auto path = dir.path() / storage::LIBRARY_FILE_NAME;
    auto write = storage::open_library_db(path);
    auto read = storage::open_library_read_only(path);
    ASSERT_TRUE(write && read);
    auto db = backend::start_db_thread({std::move(*read), std::move(*write), dir.path(), nullptr});
    ASSERT_TRUE(db);

    auto cell = std::make_shared<UiStateCell>();
    cell->state.db = std::move(*db);
    for (int i = 0; i < 50; ++i) backend::db_queue_setting(*cell->state.db, "volume", std::to_string(i));
    int ticks = 0;
    cell->state.clock_timer->start(true, std::chrono::milliseconds(0), [&] { ++ticks; });
    set_ui_state_tls(cell);
    cell.reset();
    clear_ui_state_tls();  // the last reference: the state goes now
    QCoreApplication::processEvents();

    EXPECT_EQ(ticks, 0) << "the timer stopped with the state";
    auto check = storage::open_library_read_only(path);
    ASSERT_TRUE(check);
    EXPECT_EQ(*storage::get_setting(*check, "volume"), "49");
}

TEST(JobsTest, EachJobPostsOneContinuationThatRunsOnTheUiThread) {
    QCoreApplication app(argc, argv);
    install_ui_proxy();
    const auto ui_thread = std::this_thread::get_id();
    std::vector<int> results;
    int done = 0;
    for (int i = 0; i < 3; ++i) {
        start_job([i] { return i * 10; },
                  [&](int value) {
                      EXPECT_EQ(std::this_thread::get_id(), ui_thread);
                      results.push_back(value);
                      if (++done == 3) QCoreApplication::quit();
                  });
    }
    QTimer::singleShot(20000, [] { QCoreApplication::quit(); });  // only reached when a result never came
    QCoreApplication::exec();
    std::sort(results.begin(), results.end());
    EXPECT_EQ(results, (std::vector<int>{0, 10, 20}));
    EXPECT_TRUE(wait_for_jobs(std::chrono::seconds(5)));
    EXPECT_EQ(running_jobs(), 0u);
}

}  // namespace
}  // namespace velto::ui

namespace velto::ui {
namespace {

TEST(ReadyTest, PrintedOnceAndOnlyWhenAskedFor) {
    QCoreApplication app(argc, argv);
    UiState state;
    state.result_known = true;
    ::testing::internal::CaptureStdout();
    maybe_print_ready(state);  // not asked for
    state.print_when_ready = true;
    maybe_print_ready(state);
    maybe_print_ready(state);  // laid out again later
    QTimer::singleShot(200, [] { QCoreApplication::quit(); });
    QCoreApplication::exec();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "ready\n");
}

TEST(ReadyTest, APrintDueWhenItsStateEndsNeverComes) {
    QCoreApplication app(argc, argv);
    ::testing::internal::CaptureStdout();
    {
        // As a window test ends within the 20 ms: the next test in the process must not see it.
        UiState state;
        state.result_known = true;
        state.print_when_ready = true;
        maybe_print_ready(state);
    }
    QTimer::singleShot(200, [] { QCoreApplication::quit(); });
    QCoreApplication::exec();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

}  // namespace
}  // namespace velto::ui
