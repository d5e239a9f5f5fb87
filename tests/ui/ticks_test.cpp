// The screensaver check's decision: each condition on its own, and the idle boundary.
#include "ui/ticks.hpp"

#include <gtest/gtest.h>

namespace velto::ui {
namespace {

using std::chrono::seconds;
using std::chrono::steady_clock;

// Every condition here allows the start, so a test can spoil one field or choose its own idle
// time. The clock reading is 1000 hours, so even an idle time of 72 hours leaves last_input after
// the clock's zero point.
ScreensaverInputs ready_to_start(std::uint8_t minutes, seconds idle) {
    ScreensaverInputs in;
    in.saver_minutes = minutes;
    in.screensaver_active = false;
    in.play_mode = true;
    in.menu_overlay_open = false;
    in.launch_overlay_shown = false;
    in.input_active = true;
    in.now = steady_clock::time_point(std::chrono::hours(1000));
    in.last_input = in.now - idle;
    return in;
}

TEST(ScreensaverDue, EachConditionHoldsItBack) {
    struct Case {
        const char* name;
        void (*change)(ScreensaverInputs&);
    };
    const Case cases[] = {
        {"switched off", [](ScreensaverInputs& in) { in.saver_minutes = 0; }},
        {"already running", [](ScreensaverInputs& in) { in.screensaver_active = true; }},
        {"Manage mode", [](ScreensaverInputs& in) { in.play_mode = false; }},
        {"menu overlay open", [](ScreensaverInputs& in) { in.menu_overlay_open = true; }},
        {"launch overlay shown", [](ScreensaverInputs& in) { in.launch_overlay_shown = true; }},
        {"window not active", [](ScreensaverInputs& in) { in.input_active = false; }},
    };
    // Idle for days: only the conditions keep it from starting.
    const ScreensaverInputs base = ready_to_start(5, std::chrono::hours(72));
    // Without this check the loop would also pass for a decision that is never due. ASSERT ends
    // the test here, since the cases below mean nothing if the base is held back.
    ASSERT_TRUE(screensaver_due(base));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case keeps one change from leaking into the next, so exactly one
        // condition differs from the base.
        ScreensaverInputs in = base;
        c.change(in);
        EXPECT_FALSE(screensaver_due(in));
    }
}

// The limit is minutes × 60 and is itself due: for 5 minutes, 300'000 ms starts it, while 299'999
// ms counts as 299 whole seconds and does not.
TEST(ScreensaverDue, IdleBoundaryInWholeSeconds) {
    struct Case {
        std::uint8_t minutes;
        std::chrono::milliseconds idle;
        bool due;
    };
    const Case cases[] = {
        {5, std::chrono::milliseconds(299'999), false},
        {5, std::chrono::milliseconds(300'000), true},
        {5, std::chrono::milliseconds(300'001), true},
        {10, std::chrono::milliseconds(599'000), false},
        {10, std::chrono::milliseconds(600'000), true},
        {20, std::chrono::milliseconds(1'199'999), false},
        {20, std::chrono::milliseconds(1'200'000), true},
        {255, std::chrono::milliseconds(15'300'000), true},  // no overflow of minutes × 60
        {5, std::chrono::milliseconds(-600'000), false},     // last input in the future
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.minutes) + " min, idle " + std::to_string(c.idle.count()) + " ms");
        ScreensaverInputs in = ready_to_start(c.minutes, seconds(0));
        // The helper takes whole seconds and could not carry 299'999 ms, so last_input is set
        // again here. An idle time of -600'000 ms puts it ten minutes after now.
        in.last_input = in.now - c.idle;
        EXPECT_EQ(screensaver_due(in), c.due);
    }
}

TEST(IdleSeconds, WholeSecondsAndNeverNegative) {
    const steady_clock::time_point t(std::chrono::hours(5));
    // The part second is cut off, not rounded: 1999 ms gives 1.
    EXPECT_EQ(idle_seconds(t, t + std::chrono::milliseconds(1999)), 1);
    EXPECT_EQ(idle_seconds(t, t), 0);
    // An input 30 s later than now gives 0, not -30.
    EXPECT_EQ(idle_seconds(t + seconds(30), t), 0);
}

}  // namespace
}  // namespace velto::ui
