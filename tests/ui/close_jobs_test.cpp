// Closing Velto while background jobs run: shut-down returns only once every job has ended; a job
// in the middle of a write commits it whole, a job waiting on a server that never answers is
// cancelled, and no continuation runs after the event loop has ended. A binary of its own: the
// shut-down stops the process's long threads.
#include "net/http_client.hpp"
#include "platform/long_threads.hpp"
#include "storage/library.hpp"
#include "support/http_test_server.hpp"
#include "support/temp_dir.hpp"
#include "ui/jobs.hpp"
#include "ui/ui_proxy.hpp"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

namespace velto::ui {
namespace {

using namespace std::chrono_literals;

int argc = 1;
char name[] = "velto-close-jobs-tests";
char* argv[] = {name, nullptr};

// A gate the test opens once; waits on it end early only when it is opened.
class Gate {
public:
    void open() {
        {
            std::lock_guard guard(lock_);
            open_ = true;
        }
        opened_.notify_all();
    }
    bool wait_for(std::chrono::milliseconds limit) {
        std::unique_lock guard(lock_);
        return opened_.wait_for(guard, limit, [this] { return open_; });
    }

private:
    std::mutex lock_;
    std::condition_variable opened_;
    bool open_ = false;
};

constexpr int ROWS = 200;

TEST(CloseWithJobs, ShutDownJoinsEveryJobCommitsWhatBeganAndCancelsTheNetwork) {
    QCoreApplication app(argc, argv);
    platform::long_threads().reopen();  // as a start of the program does, after an earlier run's close
    install_ui_proxy();
    velto::testing::TempDir dir;
    const auto library = dir.path() / storage::LIBRARY_FILE_NAME;
    ASSERT_TRUE(storage::open_library_db(library));

    // The server takes the request and holds it far longer than any close may take.
    Gate answer;
    std::atomic<bool> asked{false};
    velto::testing::HttpTestServer server([&](const velto::testing::HttpTestRequest&) {
        asked = true;
        answer.wait_for(10min);
        return velto::testing::HttpTestResponse::text(200, "too late");
    });

    std::atomic<bool> writing{false};
    std::atomic<bool> continuation_ran{false};
    // A write under way when Velto closes: its transaction began before, and it goes on with the
    // rest of its rows after the close began.
    start_job(
        [&] {
            auto conn = storage::open_library_db(library).value();
            conn.execute_batch("CREATE TABLE marks (n INTEGER); BEGIN IMMEDIATE").value();
            conn.execute("INSERT INTO marks (n) VALUES (0)").value();
            writing = true;
            while (platform::program_closing().sleep_for(1h)) {
            }
            std::this_thread::sleep_for(300ms);  // the rest of the work takes a while
            for (int n = 1; n < ROWS; ++n) conn.execute("INSERT INTO marks (n) VALUES (?)", n).value();
            conn.execute_batch("COMMIT").value();
            return true;
        },
        [&](bool) { continuation_ran = true; });
    // A request to a server that never answers.
    std::optional<net::HttpResult> fetched;
    start_job(
        [&] {
            auto http = net::build_http_client().value();
            fetched = http->http_get(server.url("/slow"));
            return true;
        },
        [&](bool) { continuation_ran = true; });

    // Bounded: both jobs are under way within moments; the limit only ends a run gone wrong.
    for (int i = 0; i < 2000 && !(writing && asked); ++i) std::this_thread::sleep_for(5ms);
    ASSERT_TRUE(writing && asked);

    // The event loop ends, as it does when the window closes, then shut-down stops the threads. It
    // returns within moments, well before the request's own time-out, on a thread of its own so
    // that a close that hangs fails the test.
    QTimer::singleShot(0, [] { QCoreApplication::quit(); });
    QCoreApplication::exec();
    auto closed = std::async(std::launch::async, [] { platform::long_threads().stop_all(); });
    const bool closed_in_time = closed.wait_for(20s) == std::future_status::ready;
    answer.open();
    closed.wait();
    EXPECT_TRUE(closed_in_time) << "closing waited for the server";
    EXPECT_EQ(running_jobs(), 0U);

    auto read = storage::open_library_read_only(library).value();
    EXPECT_EQ(read.query_value<std::int64_t>("SELECT COUNT(*) FROM marks").value(), ROWS)
        << "the write under way was not joined";

    ASSERT_TRUE(fetched.has_value()) << "the network job was not joined";
    ASSERT_FALSE(fetched->has_value()) << "the request was answered instead of cancelled";
    EXPECT_TRUE(fetched->error().starts_with("error sending request")) << fetched->error();

    // What the jobs posted after the loop ended is dropped unrun.
    QCoreApplication::processEvents();
    EXPECT_FALSE(continuation_ran.load());

    // A job asked for once Velto is closing runs to its end where it was asked for.
    bool late = false;
    start_job([&] { return late = true; }, [&](bool) { continuation_ran = true; });
    EXPECT_TRUE(late);
    EXPECT_FALSE(continuation_ran.load());
}

}  // namespace
}  // namespace velto::ui
