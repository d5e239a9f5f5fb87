// A stop request that a thread blocked in a wait sees at once, whether it waits on time alone or
// on a process as well.
#pragma once

#include <chrono>

namespace velto::platform {

/// Raised once, never lowered. Waits made after it is raised return at once.
class StopFlag {
public:
    StopFlag();
    ~StopFlag();
    StopFlag(const StopFlag&) = delete;
    StopFlag& operator=(const StopFlag&) = delete;

    /// Wakes every wait, now and later. Safe from any thread, any number of times.
    void raise();
    bool raised() const;
    /// Sleeps for `limit` or until the flag is raised; true when it was raised.
    bool wait_for(std::chrono::nanoseconds limit) const;
    /// Becomes readable once the flag is raised, for a wait on it together with other files.
    int fd() const { return fd_; }

private:
    int fd_ = -1;
};

}  // namespace velto::platform
