// A time limit for a step of a test that a fault would leave waiting for ever: past it the test
// fails with its message and the test program ends there, as a thread stuck in a wait cannot be
// freed from outside, rather than at the test runner's time-out minutes later.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <source_location>
#include <string>
#include <thread>

namespace velto::testing {

class Deadline {
public:
    /// Watches the step from here to the end of the scope; a failure names the place it was made.
    Deadline(std::chrono::seconds limit, std::string message,
             std::source_location where = std::source_location::current())
        : watch_([this, limit, message = std::move(message), where] {
              std::unique_lock guard(lock_);
              if (ended_.wait_for(guard, limit, [this] { return met_; })) return;
              ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line())) << message << " (still waiting after " << limit.count() << " s)";
              std::fflush(stdout);
              std::fflush(stderr);
              std::_Exit(EXIT_FAILURE);
          }) {}
    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;
    ~Deadline() {
        {
            std::lock_guard guard(lock_);
            met_ = true;
        }
        ended_.notify_all();
        watch_.join();
    }

private:
    std::mutex lock_;
    std::condition_variable ended_;
    bool met_ = false;
    std::thread watch_;  ///< last, so that it starts once the rest is there
};

}  // namespace velto::testing
