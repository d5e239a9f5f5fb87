// Job threads, started as the program's long threads so that shut-down stops and joins them with
// the rest, and the count that lets a caller wait for them.
#include "ui/jobs.hpp"

#include "logging/logging.hpp"
#include "platform/long_threads.hpp"

#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>

namespace velto::ui {

namespace {

struct JobCount {
    std::mutex lock;
    std::condition_variable ended;
    std::size_t running = 0;
};

// Never destroyed: a job may end while the process does.
JobCount& jobs() {
    static auto* count = new JobCount();
    return *count;
}

void job_started() {
    JobCount& count = jobs();
    std::lock_guard lock(count.lock);
    ++count.running;
}

void job_ended() {
    JobCount& count = jobs();
    std::lock_guard lock(count.lock);
    --count.running;
    count.ended.notify_all();
}

}  // namespace

namespace detail {

std::expected<void, std::string> try_spawn_job(std::move_only_function<void()> body) {
    job_started();
    // Shared with the thread, so that a job refused because Velto is closing can still run here.
    auto job = std::make_shared<std::move_only_function<void()>>(std::move(body));
    const auto run = [job] {
        (*job)();
        *job = nullptr;  // the job's inputs go before it counts as ended
        job_ended();
    };
    auto started = platform::long_threads().start("velto-job", run, nullptr);
    if (started) return {};
    if (platform::program_closing().requested()) {
        // Started by shut-down itself: it runs to its end on this thread, its network requests
        // and sleeps cut short, and its continuation is dropped with the closed event loop.
        run();
        return {};
    }
    job_ended();
    return std::unexpected(std::move(started.error()));
}

void spawn_job(std::move_only_function<void()> body) {
    if (auto started = try_spawn_job(std::move(body)); !started) {
        // The program cannot do its work without its jobs; going on would leave screens waiting
        // for answers that never come.
        logging::target("velto::ui").error("could not start a background job: {}", started.error());
        std::_Exit(1);
    }
}

}  // namespace detail

std::size_t running_jobs() {
    JobCount& count = jobs();
    std::lock_guard lock(count.lock);
    return count.running;
}

bool wait_for_jobs(std::chrono::milliseconds limit) {
    JobCount& count = jobs();
    std::unique_lock lock(count.lock);
    return count.ended.wait_for(lock, limit, [&] { return count.running == 0; });
}

}  // namespace velto::ui
