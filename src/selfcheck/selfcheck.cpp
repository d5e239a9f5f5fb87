// The three checks of "--self-check" and the lines they print.
#include "selfcheck/selfcheck.hpp"

#include "input/sdl_session.hpp"
#include "storage/db.hpp"
#include "ui/main_window.hpp"

#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>

#include <SDL.h>
#include <fmt/format.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <system_error>
#include <thread>

namespace velto::selfcheck {

namespace {

// The library connections' open flags: read-write, create, URI file names, no mutex.
constexpr int SEARCH_OPEN_FLAGS = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
// Read-write 0x2, create 0x4, URI 0x40 and no mutex 0x8000 add up to 0x8046.
static_assert(SEARCH_OPEN_FLAGS == 0x8046);

// The accented letter is spelled as its two UTF-8 bytes, so the text does not depend on the source
// file's encoding. The tokenizer folds it, which is what lets the plain "pokemon" query find the
// row.
constexpr std::string_view SEARCH_BATCH =
    "CREATE VIRTUAL TABLE t USING fts5(title, tokenize = 'unicode61 remove_diacritics 2');\n"
    "         INSERT INTO t VALUES ('Pok\xC3\xA9mon Red');";
// Counts bytes, including the line break, the indentation and both bytes of the accented letter,
// so an accidental edit of the batch stops the build.
static_assert(SEARCH_BATCH.size() == 133);

constexpr auto SNAPSHOT_DELAY = std::chrono::milliseconds(500);
// How long a controller probe that missed its deadline is waited for once the checks are done.
constexpr auto PROBE_GRACE = std::chrono::milliseconds(1500);

// In FTS5 syntax the star after the quoted phrase makes it a prefix search. A missing row counts
// as 0, which the caller then reports as a failed match.
storage::Result<std::int64_t> query_selfcheck_count(storage::Connection& conn) {
    auto count = conn.query_value<std::int64_t>("SELECT count(*) FROM t WHERE t MATCH '\"pokemon\"*'");
    if (!count) return std::unexpected(count.error());
    return count->value_or(0);
}

storage::Result<std::string> query_sqlite_version(storage::Connection& conn) {
    auto version = conn.query_value<std::string>("SELECT sqlite_version()");
    if (!version) return std::unexpected(version.error());
    return version->value_or("");
}

// Whether the toolkit can have a platform to draw on. Qt ends the process when its platform cannot
// start, which would cut the self-check short without its last line; the common case, a machine with
// no display and no platform chosen, is told apart beforehand.
bool display_reachable() {
    // A variable that is set but empty counts the same as an unset one.
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

std::string self_check_no_snapshot_text() { return "no snapshot arrived"; }

// The snapshot timer's work: a picture of the window as drawn, judged pixel by pixel.
WindowAnswer self_check_window_snapshot(const ui::MainWindowWeak& handle) {
    // The handle is weak, so a window destroyed before the timer fires becomes a failed check
    // instead of a dangling pointer.
    ui::MainWindow* window = handle.upgrade();
    if (window == nullptr) return std::unexpected(std::string("window gone"));
    const QImage picture = window->grab();
    if (picture.isNull()) return std::unexpected(std::string("snapshot failed"));
    return WindowSnapshot{static_cast<std::uint32_t>(picture.width()), static_cast<std::uint32_t>(picture.height()),
                          count_drawn_pixels(picture)};
}

}  // namespace

// Both prefixes are five characters wide, so the names line up in the output.
std::string self_check_line(std::string_view name, const CheckResult& result) {
    return result ? fmt::format("ok   {}: {}\n", name, *result) : fmt::format("FAIL {}: {}\n", name, result.error());
}

int run_self_check(const SelfChecks& checks, std::FILE* out) {
    bool failed = false;
    const auto run = [&](std::string_view name, const std::function<CheckResult()>& check) {
        const CheckResult result = check();
        // Once set, the flag stays set; a later pass cannot hide an earlier failure.
        failed = failed || !result;
        const std::string line = self_check_line(name, result);
        std::fwrite(line.data(), 1, line.size(), out);
        // Flushed per line, so that the results so far are out even if the next check ends the
        // process or hangs.
        std::fflush(out);
    };
    run("search", checks.search);
    run("controller", checks.controller);
    run("window", checks.window);
    return failed ? 1 : 0;
}

int run_self_check() {
    // The window check needs the graphical application; it is made only when that check runs, so
    // that the first two lines are printed even where no display can be reached.
    std::unique_ptr<QGuiApplication> own_app;
    // Declared after own_app and therefore destroyed before it: the probe's destructor joins its
    // thread while the application object still exists. Swapping the two declarations would break
    // that order.
    ProbeThread probe;
    const SelfChecks checks{
        .search = [] { return check_search(); },
        .controller = [&probe] { return check_controller(probe); },
        .window =
            [&own_app]() -> CheckResult {
                // An application object that already exists is used as it is; Qt allows only one
                // per process.
                if (QCoreApplication::instance() == nullptr) {
                    if (!display_reachable())
                        return std::unexpected(std::string(
                            "no display to draw on: DISPLAY and WAYLAND_DISPLAY are unset (QT_QPA_PLATFORM=offscreen "
                            "draws without one)"));
                    // QGuiApplication keeps references to argc and argv for its whole life. It
                    // outlives this lambda through own_app, so these must be static rather than
                    // locals.
                    static int argc = 1;
                    static char name[] = "velto";
                    static char* argv[] = {name, nullptr};
                    own_app = std::make_unique<QGuiApplication>(argc, argv);
                }
                return check_window();
            },
    };
    const int code = run_self_check(checks, stdout);
    // Returning normally here would run the probe's destructor, which waits without a limit. _Exit
    // skips destructors and exit handlers, and since it need not flush streams, that is done first
    // by hand.
    if (!probe.finish(PROBE_GRACE)) {
        std::fflush(nullptr);
        std::_Exit(code);
    }
    return code;
}

CheckResult check_search() { return check_search_with(SEARCH_BATCH); }

CheckResult check_search_with(std::string_view create_batch) {
    auto conn = storage::Connection::open(":memory:", SEARCH_OPEN_FLAGS);
    if (!conn) return std::unexpected(conn.error().message);
    if (auto made = conn->execute_batch(std::string(create_batch)); !made) return std::unexpected(made.error().message);
    const auto count = query_selfcheck_count(*conn);
    if (!count) return std::unexpected(count.error().message);
    // Without accent folding the query finds nothing, and the text reads "expected 1 accent-folded
    // match, got 0".
    if (*count != 1) return std::unexpected(fmt::format("expected 1 accent-folded match, got {}", *count));
    const auto version = query_sqlite_version(*conn);
    if (!version) return std::unexpected(version.error().message);
    return fmt::format("SQLite {} with FTS5", *version);
}

// The inner block ends the session before the promise is fulfilled, so whoever receives the answer
// can rely on SDL being stopped by then. The early return needs no such care, as no session was
// started.
void self_check_sdl_probe(std::promise<CheckResult> answer) {
    CheckResult result;
    {
        auto session = input::SdlSession::start({SDL_INIT_GAMECONTROLLER, SDL_INIT_EVENTS});
        if (!session) {
            answer.set_value(std::unexpected(session.error()));
            return;
        }
        // One pump makes SDL see the controllers that are plugged in.
        SDL_PumpEvents();
        const int joysticks = SDL_NumJoysticks();
        if (joysticks < 0) {
            result = std::unexpected(std::string(SDL_GetError()));
        } else {
            // SDL counts every joystick, but only those it has a controller mapping for are
            // counted here: three joysticks with two mapped give 2.
            int controllers = 0;
            for (int i = 0; i < joysticks; ++i)
                if (SDL_IsGameController(i) == SDL_TRUE) ++controllers;
            result = fmt::format("SDL {} on its own thread, {} controller(s)", input::sdl_version_text(), controllers);
        }
    }  // SDL is stopped before the answer goes out.
    answer.set_value(std::move(result));
}

ProbeThread::~ProbeThread() {
    if (thread_.joinable()) thread_.join();
}

void ProbeThread::start(std::function<void()> body) {
    // The thread keeps its own shared pointer to the end signal. The flag is set under the lock,
    // so a waiter in finish cannot miss it between testing and sleeping.
    thread_ = std::thread([body = std::move(body), ended = ended_] {
        body();
        std::lock_guard lock(ended->lock);
        ended->ended = true;
        ended->changed.notify_all();
    });
}

bool ProbeThread::finish(std::chrono::milliseconds limit) {
    // Not joinable means never started or already joined, so there is nothing to wait for and a
    // second call is harmless.
    if (!thread_.joinable()) return true;
    {
        std::unique_lock lock(ended_->lock);
        // The predicate covers a probe that ended before the wait began as well as spurious
        // wakeups. On a timeout the thread stays joinable, so finish can be called again.
        if (!ended_->changed.wait_for(lock, limit, [&] { return ended_->ended; })) return false;
    }
    // The body is over at this point, so the join only waits for the thread to wind down.
    thread_.join();
    return true;
}

CheckResult check_controller(ProbeThread& thread, std::function<void(std::promise<CheckResult>)> probe,
                             std::chrono::milliseconds deadline) {
    std::promise<CheckResult> answer;
    std::future<CheckResult> answered = answer.get_future();
    try {
        // std::function needs a copyable callable and a promise can only be moved, so the promise
        // travels in a shared pointer and is moved out when the probe runs.
        thread.start([probe = std::move(probe), answer = std::make_shared<std::promise<CheckResult>>(std::move(answer))] {
            probe(std::move(*answer));
        });
    } catch (const std::system_error& error) {
        return std::unexpected(fmt::format("could not start the SDL thread: {}", error.what()));
    }
    const std::string no_answer = "SDL thread did not answer";
    // A late answer is not lost memory: the promise still has its shared state to write to, and
    // nobody reads it. The thread itself is left to ProbeThread.
    if (answered.wait_until(std::chrono::steady_clock::now() + deadline) != std::future_status::ready)
        return std::unexpected(no_answer);
    try {
        // A promise destroyed without a value also makes the future ready, and get then throws;
        // that case gets the same text as a timeout.
        return answered.get();
    } catch (const std::future_error&) {
        return std::unexpected(no_answer);  // the probe ended without answering
    }
}

std::uint64_t count_drawn_pixels(const QImage& picture) {
    if (picture.isNull() || picture.width() == 0 || picture.height() == 0) return 0;
    // One fixed format gives four bytes per pixel in a known order, so a pixel can be compared as
    // a block whatever format came in.
    const QImage rgba = picture.convertToFormat(QImage::Format_RGBA8888);
    const uchar* first = rgba.constScanLine(0);
    std::uint64_t drawn = 0;
    for (int y = 0; y < rgba.height(); ++y) {
        const uchar* row = rgba.constScanLine(y);
        // A picture of one colour gives 0, and a 2x1 picture with a red and a blue pixel gives 1,
        // since the first pixel always equals itself.
        for (int x = 0; x < rgba.width(); ++x)
            if (std::memcmp(row + 4 * x, first, 4) != 0) ++drawn;
    }
    return drawn;
}

// The two layers are unwrapped in turn: an empty optional means the timer's work never ran, an
// inner error means it ran but got no picture. Only then are the pixels judged, and 0 drawn means
// a blank window.
CheckResult window_verdict(const std::optional<WindowAnswer>& answer) {
    if (!answer) return std::unexpected(self_check_no_snapshot_text());
    if (!*answer) return std::unexpected((*answer).error());
    const WindowSnapshot& snapshot = **answer;
    if (snapshot.drawn == 0)
        return std::unexpected(fmt::format("{}x{} window has no drawn pixels", snapshot.width, snapshot.height));
    return fmt::format("{}x{} window drew the wordmark ({} pixels)", snapshot.width, snapshot.height, snapshot.drawn);
}

CheckResult check_window() {
    auto window = ui::main_window_new();
    if (!window) return std::unexpected(window.error());

    std::optional<WindowAnswer> answer;
    QEventLoop loop;
    QTimer snapshot_timer;
    snapshot_timer.setSingleShot(true);
    // The slot writes to locals of this function, which is sound because exec below returns before
    // they go. The loop is the context object, so the connection ends with it.
    QObject::connect(&snapshot_timer, &QTimer::timeout, &loop, [&answer, &loop, handle = (*window)->weak()] {
        answer = self_check_window_snapshot(handle);
        loop.quit();
    });
    snapshot_timer.start(SNAPSHOT_DELAY);

    (*window)->show();
    // If something other than the timer ends the loop, the answer stays empty and window_verdict
    // reports that no snapshot arrived.
    loop.exec();
    (*window)->hide();
    return window_verdict(answer);
}

}  // namespace velto::selfcheck
