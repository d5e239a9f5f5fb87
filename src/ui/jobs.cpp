// Job threads and the count that lets shut-down wait for them briefly.
#include "ui/jobs.hpp"

#include "logging/logging.hpp"

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <thread>

namespace velto::ui {

namespace {

struct JobCount {
    std::mutex lock;
    std::condition_variable ended;
    std::size_t running = 0;
};

// Never destroyed: a job thread may still finish while the process ends.
JobCount& jobs() {
    static auto* count = new JobCount();
    return *count;
}

}  // namespace

namespace detail {

std::expected<void, std::string> try_spawn_job(std::move_only_function<void()> body) {
    JobCount& count = jobs();
    {
        std::lock_guard lock(count.lock);
        ++count.running;
    }
    try {
        std::thread([body = std::move(body)]() mutable {
            body();
            body = nullptr;  // the job's inputs go before it counts as ended
            JobCount& done = jobs();
            std::lock_guard lock(done.lock);
            --done.running;
            done.ended.notify_all();
        }).detach();
    } catch (const std::system_error& error) {
        std::lock_guard lock(count.lock);
        --count.running;
        count.ended.notify_all();
        return std::unexpected(std::string(error.what()));
    }
    return {};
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
