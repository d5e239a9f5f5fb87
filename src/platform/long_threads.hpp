// The threads that outlive a UI event (the art run, a trailer, a play session, a background job, a
// helper program's reaper): each starts with a way to ask it to stop, and shut-down asks them all
// and joins each before the window, the toolkit and the static objects go. Also the stop signal
// such a thread waits on, alone or together with a process.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <mutex>
#include <memory>
#include <string>
#include <vector>

namespace velto::platform {

/// A flag that one thread sets and others read, with sleeps that end as soon as it is set, now or
/// later. Once set it stays set until `clear`.
class StopSignal {
public:
    StopSignal();
    ~StopSignal();
    StopSignal(const StopSignal&) = delete;
    StopSignal& operator=(const StopSignal&) = delete;

    /// Sets the flag and wakes every sleeper. Safe from any thread, any number of times.
    void request();
    /// Clears the flag, for a new start once nothing sleeps on it or reads it any more.
    void clear();
    bool requested() const { return flag_.load(); }
    /// The flag itself, for code that only reads one (a download's cancel flag, an HTTP abort).
    const std::atomic<bool>& flag() const { return flag_; }
    /// Sleeps for `duration` or until the flag is set; true when the whole time passed.
    bool sleep_for(std::chrono::nanoseconds duration) const;
    /// A file that becomes readable once the flag is set, for a wait on it together with others.
    int fd() const { return fd_; }

private:
    std::atomic<bool> flag_{false};
    int fd_ = -1;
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

    /// Which thread `start` started, for `join`.
    using Id = std::uint64_t;

    /// Starts `body` on a thread named `name` (the system's name is its first 15 bytes) that
    /// `stop_all` asks to stop through `stop` (when given) and `closing`, and joins. Fails with the
    /// system's text, or once `stop_all` has begun.
    std::expected<Id, std::string> start(std::string name, std::move_only_function<void()> body, StopRequest stop);

    /// Waits for the thread `id` to end and joins it, without asking it to stop; at once when it
    /// was joined already. Its owner calls it before what the thread uses goes. Never from the
    /// thread itself.
    void join(Id id);

    /// Sets `closing`, asks every thread still running to stop, then waits for each to end;
    /// threads started later are refused.
    void stop_all();

    /// For the program started again in the same process (as tests start one after another): once
    /// `stop_all` has returned, clears `closing` and takes new threads again. Does nothing before.
    void reopen();

    /// Set when `stop_all` begins: the stop signal of the threads without one of their own.
    StopSignal& closing() { return closing_; }

    /// The threads that have not ended yet.
    std::size_t running() const;

private:
    struct Entry;
    StopSignal closing_;
    mutable std::mutex lock_;
    std::condition_variable joined_;
    std::vector<std::unique_ptr<Entry>> entries_;
    Id next_id_ = 1;
    bool closed_ = false;
    bool joining_all_ = false;  // stop_all is joining what it took
    int joining_ = 0;           // threads join() is joining
};

/// The program's long threads; shut-down stops them before the window goes. Never destroyed.
LongThreads& long_threads();

/// The program's stop signal: `long_threads().closing()`. Every HTTP request under way ends once
/// it is set, and the default sleeps of the web services end with it.
StopSignal& program_closing();

}  // namespace velto::platform
