// The threads that outlive a job (the art run, a trailer, the play-session watcher): each starts
// with a way to ask it to stop, and shut-down asks them all and joins each before the window, the
// toolkit and the static objects go. Also the stop signal such a thread waits on.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <expected>
#include <functional>
#include <mutex>
#include <memory>
#include <string>
#include <vector>

namespace velto::platform {

/// A flag that one thread sets and others read, with sleeps that end as soon as it is set.
class StopSignal {
public:
    /// Sets the flag and wakes every sleeper.
    void request();
    bool requested() const { return flag_.load(); }
    /// The flag itself, for code that only reads one (a download's cancel flag, an HTTP abort).
    const std::atomic<bool>& flag() const { return flag_; }
    /// Sleeps for `duration` or until the flag is set; true when the whole time passed.
    bool sleep_for(std::chrono::milliseconds duration);

private:
    std::atomic<bool> flag_{false};
    std::mutex lock_;
    std::condition_variable woken_;
};

/// Asks a long thread to end soon. Runs on the thread that shuts down, so it must not block.
using StopRequest = std::move_only_function<void()>;

/// A set of long threads, each started with its stop request.
class LongThreads {
public:
    LongThreads();
    LongThreads(const LongThreads&) = delete;
    LongThreads& operator=(const LongThreads&) = delete;
    /// Stops and joins what is left.
    ~LongThreads();

    /// Starts `body` on a thread named `name` (the system's name is its first 15 bytes) that
    /// `stop_all` asks to stop through `stop` and joins. Fails with the system's text, or once
    /// `stop_all` has begun.
    std::expected<void, std::string> start(std::string name, std::move_only_function<void()> body, StopRequest stop);

    /// Asks every thread still running to stop, then waits for each to end; threads started
    /// later are refused.
    void stop_all();

    /// The threads that have not ended yet.
    std::size_t running() const;

private:
    struct Entry;
    mutable std::mutex lock_;
    std::vector<std::unique_ptr<Entry>> entries_;
    bool closed_ = false;
};

/// The program's long threads; shut-down stops them before the window goes. Never destroyed.
LongThreads& long_threads();

}  // namespace velto::platform
