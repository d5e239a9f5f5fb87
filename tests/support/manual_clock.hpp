// A steady clock that a test moves by hand, so a session of minutes takes no minutes. It counts its
// readings, which tells a test how far the code that reads it has got.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

namespace velto::testing {

class ManualClock {
public:
    using Clock = std::chrono::steady_clock;

    /// The clock as a function; it stays valid after the ManualClock is gone.
    std::function<Clock::time_point()> now() const {
        return [state = state_] {
            ++state->reads;
            return Clock::time_point(Clock::duration(state->ticks.load()));
        };
    }
    /// Sets the time since the clock's start.
    void set(Clock::duration since_start) { state_->ticks = since_start.count(); }
    int reads() const { return state_->reads; }

private:
    struct State {
        std::atomic<Clock::rep> ticks{0};
        std::atomic<int> reads{0};
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace velto::testing
