// Long threads and their stop signals. A stop signal is an eventfd: once written it stays
// readable, so every sleep on it, now or later, ends at once.
#include "platform/long_threads.hpp"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <thread>

namespace velto::platform {

StopSignal::StopSignal() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    // Without it no sleep could be cut short; a process that cannot make one file has no future.
    if (fd_ < 0) std::abort();
}

StopSignal::~StopSignal() { ::close(fd_); }

void StopSignal::request() {
    flag_.store(true);
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(fd_, &one, sizeof one);
}

void StopSignal::clear() {
    std::uint64_t count = 0;
    [[maybe_unused]] const auto drained = ::read(fd_, &count, sizeof count);
    flag_.store(false);
}

bool StopSignal::sleep_for(std::chrono::nanoseconds duration) const {
    using namespace std::chrono;
    const auto until = steady_clock::now() + std::max(duration, nanoseconds::zero());
    for (;;) {
        if (flag_.load()) return false;
        pollfd waiting{.fd = fd_, .events = POLLIN, .revents = 0};
        // Rounded up, so a sleep never ends early for the lack of a millisecond.
        const auto left = duration_cast<milliseconds>(until - steady_clock::now() + 999us);
        const int ready = ::poll(&waiting, 1, static_cast<int>(std::clamp<std::int64_t>(left.count(), 0, 1 << 30)));
        if (ready > 0) return false;
        if (ready < 0 && errno != EINTR) return !flag_.load();
        if (steady_clock::now() >= until) return !flag_.load();
    }
}

struct LongThreads::Entry {
    Id id = 0;
    std::thread thread;
    StopRequest stop;
    std::shared_ptr<std::atomic<bool>> ended = std::make_shared<std::atomic<bool>>(false);
};

LongThreads::LongThreads() = default;
LongThreads::~LongThreads() { stop_all(); }

std::expected<LongThreads::Id, std::string> LongThreads::start(std::string name, std::move_only_function<void()> body,
                                                              StopRequest stop) {
    std::lock_guard guard(lock_);
    if (closed_) return std::unexpected(std::string("Velto is closing"));
    // Threads that ended are joined here, so the list holds only the ones still running.
    std::erase_if(entries_, [](const std::unique_ptr<Entry>& entry) {
        if (!entry->ended->load()) return false;
        entry->thread.join();
        return true;
    });
    auto entry = std::make_unique<Entry>();
    entry->id = next_id_++;
    entry->stop = std::move(stop);
    try {
        entry->thread = std::thread([name = std::move(name), body = std::move(body), ended = entry->ended]() mutable {
            pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
            body();
            body = nullptr;  // what the body owns goes before the thread counts as ended
            ended->store(true);
        });
    } catch (const std::system_error& error) {
        return std::unexpected(std::string(error.what()));
    }
    const Id id = entry->id;
    entries_.push_back(std::move(entry));
    return id;
}

void LongThreads::join(Id id) {
    std::unique_ptr<Entry> entry;
    {
        std::unique_lock guard(lock_);
        const auto found = std::ranges::find_if(entries_, [id](const auto& e) { return e->id == id; });
        if (found == entries_.end()) {
            // Joined already, or taken by stop_all, which joins it: wait until that is done.
            joined_.wait(guard, [this] { return !joining_all_; });
            return;
        }
        entry = std::move(*found);
        entries_.erase(found);
        ++joining_;
    }
    entry->thread.join();
    {
        std::lock_guard guard(lock_);
        --joining_;
    }
    joined_.notify_all();
}

void LongThreads::stop_all() {
    std::vector<std::unique_ptr<Entry>> entries;
    {
        std::lock_guard guard(lock_);
        closed_ = true;
        joining_all_ = true;
        entries = std::move(entries_);
        entries_.clear();
    }
    // Every thread is asked first, so they wind down together while the first one is joined.
    closing_.request();
    for (auto& entry : entries) {
        if (entry->stop) entry->stop();
    }
    for (auto& entry : entries) entry->thread.join();
    std::unique_lock guard(lock_);
    // A thread that its owner is joining right now has been asked through `closing` as well.
    joined_.wait(guard, [this] { return joining_ == 0; });
    joining_all_ = false;
    guard.unlock();
    joined_.notify_all();
}

void LongThreads::reopen() {
    std::lock_guard guard(lock_);
    if (!closed_ || joining_all_) return;
    closing_.clear();
    closed_ = false;
}

std::size_t LongThreads::running() const {
    std::lock_guard guard(lock_);
    return static_cast<std::size_t>(std::ranges::count_if(entries_, [](const auto& e) { return !e->ended->load(); }));
}

LongThreads& long_threads() {
    static auto* threads = new LongThreads();
    return *threads;
}

StopSignal& program_closing() { return long_threads().closing(); }

}  // namespace velto::platform
