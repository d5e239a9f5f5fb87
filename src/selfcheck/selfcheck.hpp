// "--self-check": three checks of what Velto needs from the machine (full-text search with accent
// folding, controller support on a thread of its own, a window that really draws), one printed line
// each, and the exit code.
#pragma once

#include <QImage>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <expected>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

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
/// A controller probe still running at the end is given a moment; when it is still inside SDL after
/// that, the process ends at once with the exit code, so nothing is destroyed under it.
int run_self_check();

/// The database engine: an in-memory database, the batch that makes and fills a full-text table, and
/// a prefix search for "pokemon" that must find the one accented title.
CheckResult check_search();
/// The same with another batch in place of the standard one.
CheckResult check_search_with(std::string_view create_batch);

/// The body of the probe thread: starts SDL with its gamepad and event subsystems, counts the
/// controllers and answers "SDL x.y.z on its own thread, n controller(s)", or SDL's error text.
void self_check_sdl_probe(std::promise<CheckResult> answer);

/// The thread the controller probe runs on. A probe that misses its deadline may still be inside
/// SDL; it must end before the application object and the program's static objects go.
class ProbeThread {
public:
    ProbeThread() = default;
    ProbeThread(const ProbeThread&) = delete;
    ProbeThread& operator=(const ProbeThread&) = delete;
    /// Waits for the probe to end, however long it takes.
    ~ProbeThread();

    /// Runs `body` on a new thread, once per object; throws std::system_error when none can be made.
    void start(std::function<void()> body);
    /// Waits up to `limit` for the probe to end and joins it. False while it is still running.
    bool finish(std::chrono::milliseconds limit);

private:
    struct Ended {
        std::mutex lock;
        std::condition_variable changed;
        bool ended = false;
    };
    std::shared_ptr<Ended> ended_ = std::make_shared<Ended>();
    std::thread thread_;
};

/// Starts `probe` on `thread` and waits up to `deadline` for its answer. The thread is not waited
/// for: a probe stuck inside SDL must not keep the check from finishing.
CheckResult check_controller(ProbeThread& thread,
                             std::function<void(std::promise<CheckResult>)> probe = self_check_sdl_probe,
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
