// The stop request is an eventfd: once written it stays readable, so every poll on it returns.
#include "platform/stop_flag.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>

namespace velto::platform {

StopFlag::StopFlag() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    // Without it no wait could be cut short; a process that cannot make one file has no future.
    if (fd_ < 0) std::abort();
}

StopFlag::~StopFlag() { ::close(fd_); }

void StopFlag::raise() {
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(fd_, &one, sizeof one);
}

bool StopFlag::raised() const { return wait_for(std::chrono::nanoseconds::zero()); }

bool StopFlag::wait_for(std::chrono::nanoseconds limit) const {
    using namespace std::chrono;
    const auto until = steady_clock::now() + std::max(limit, nanoseconds::zero());
    for (;;) {
        pollfd waiting{.fd = fd_, .events = POLLIN, .revents = 0};
        const auto left = duration_cast<milliseconds>(until - steady_clock::now() + 999us);
        const int ready = ::poll(&waiting, 1, static_cast<int>(std::clamp<std::int64_t>(left.count(), 0, 1 << 30)));
        if (ready > 0) return true;
        if (ready < 0 && errno != EINTR) return false;
        if (steady_clock::now() >= until) return false;
    }
}

}  // namespace velto::platform
