// "--self-check": three checks of what Velto needs from the machine (full-text search with accent
// folding, controller support on a thread of its own, a window that really draws), one printed line
// each, and the exit code.
#pragma once

#include <QImage>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <expected>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <string_view>

namespace velto::selfcheck {

/// A check's outcome: the detail of a pass, or the detail of a failure.
using CheckResult = std::expected<std::string, std::string>;

/// "ok   name: detail\n" for a pass, "FAIL name: detail\n" for a failure.
std::string self_check_line(std::string_view name, const CheckResult& result);

/// The checks in the order they run; each is called once.
struct SelfChecks {
    std::function<CheckResult()> search;
    std::function<CheckResult()> controller;
    std::function<CheckResult()> window;
};

/// Runs the checks in order, writes each line to `out` as soon as its check ends, and returns 0 when
/// all passed and 1 otherwise. A failed check does not stop the ones after it.
int run_self_check(const SelfChecks& checks, std::FILE* out);

/// The real checks on standard output. Makes the graphical application for the window check when
/// none exists; touches no library and no data folder, and starts none of the program's threads.
int run_self_check();

/// The database engine: an in-memory database, the batch that makes and fills a full-text table, and
/// a prefix search for "pokemon" that must find the one accented title.
CheckResult check_search();
/// The same with another batch in place of the standard one.
CheckResult check_search_with(std::string_view create_batch);

/// The body of the probe thread: starts SDL with its gamepad and event subsystems, counts the
/// controllers and answers "SDL x.y.z on its own thread, n controller(s)", or SDL's error text.
void self_check_sdl_probe(std::promise<CheckResult> answer);

/// Starts `probe` on a thread of its own (never joined) and waits up to `deadline` for its answer.
CheckResult check_controller(std::function<void(std::promise<CheckResult>)> probe = self_check_sdl_probe,
                             std::chrono::milliseconds deadline = std::chrono::seconds(15));

/// What the snapshot of the window found: its size in pixels and the pixels unlike the top-left one.
struct WindowSnapshot {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint64_t drawn = 0;
};
using WindowAnswer = std::expected<WindowSnapshot, std::string>;

/// The pixels of `picture` whose red, green, blue and alpha are not all those of the top-left pixel.
std::uint64_t count_drawn_pixels(const QImage& picture);

/// The window check's result from the snapshot's answer, or from none when no snapshot arrived.
CheckResult window_verdict(const std::optional<WindowAnswer>& answer);

/// Builds the main window, shows it, takes a snapshot 500 ms later inside the event loop and judges
/// it. Needs the graphical application on the calling thread.
CheckResult check_window();

}  // namespace velto::selfcheck
