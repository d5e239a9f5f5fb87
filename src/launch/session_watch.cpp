// Watching the process list for a game's programs.
#include "launch/session_watch.hpp"

#include "platform/process_list.hpp"

#include <algorithm>
#include <memory>

namespace velto::launch {

namespace {

// Times a game by polling the process list for programs that lie under its folder. The watch first
// waits for a sighting, which a renewed start can prolong, then polls until the game is gone or
// the sleep is cut short. Clock, sleep, process list and notifications all come in through
// WatchSystem, so the loop itself keeps no state between calls. Paths are compared by component,
// against both the given folder and its canonical form.
bool separator(char c) { return c == '/' || c == '\\'; }

/// The next component of `text` from `pos` on, skipping separators; empty at the end. A path that
/// begins with a separator has "/" as its first component, so "/a" and "a" differ.
std::string_view next_component(std::string_view text, std::size_t& pos) {
    // Only a separator at position 0 counts as a component: "//a" yields "/" and then "a", while
    // later runs of separators are skipped.
    if (pos == 0 && !text.empty() && separator(text[0])) {
        while (pos < text.size() && separator(text[pos])) ++pos;
        return "/";
    }
    while (pos < text.size() && separator(text[pos])) ++pos;
    const std::size_t start = pos;
    while (pos < text.size() && !separator(text[pos])) ++pos;
    return text.substr(start, pos - start);
}

bool drive(std::string_view c) {
    return c.size() == 2 && c[1] == ':' && ((c[0] >= 'A' && c[0] <= 'Z') || (c[0] >= 'a' && c[0] <= 'z'));
}

// Setting bit 0x20 turns an ASCII capital into its small letter, which holds only because drive()
// has already established that both are letters.
bool same_drive(std::string_view a, std::string_view b) { return drive(a) && drive(b) && (a[0] | 0x20) == (b[0] | 0x20); }

}  // namespace

bool program_under_root(std::string_view root, std::string_view program) {
    std::size_t root_pos = 0;
    std::size_t program_pos = 0;
    bool first = true;
    for (;;) {
        const std::string_view want = next_component(root, root_pos);
        if (want.empty()) return !first;  // every component of the root matched
        const std::string_view have = next_component(program, program_pos);
        // Whole components must agree, so root "/games/a" does not match "/games/ab/x". A program
        // path that ends early yields an empty component, which differs from the root's and fails
        // here too.
        if (want != have && !(first && same_drive(want, have))) return false;
        first = false;
    }
}

std::vector<std::filesystem::path> watch_roots(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> roots{folder};
    std::error_code ec;
    std::filesystem::path canonical = std::filesystem::canonical(folder, ec);
    // A folder reached through a symbolic link may show up in the process list under its real
    // path. If it can't be resolved, the given form alone is used.
    if (!ec && canonical != folder) roots.push_back(std::move(canonical));
    return roots;
}

WatchSystem system_watch(std::function<WatchClock::time_point()> now, const platform::StopSignal& stop) {
    // Shared ownership keeps the list alive as long as any copy of the function, which returns a
    // reference into it.
    auto processes = std::make_shared<platform::ProcessList>();
    return {
        .running_programs =
            [processes]() -> const std::vector<std::filesystem::path>& {
                processes->refresh();
                // The result is inverted because WatchSystem expects true for "end early". The
                // signal is held by reference and must outlive the returned system.
                return processes->executables();
            },
        .now = std::move(now),
        .sleep = [&stop](WatchClock::duration d) { return !stop.sleep_for(d); },
    };
}

std::optional<WatchClock::duration> watch_game_session(const std::filesystem::path& folder,
                                                       WatchClock::duration wait_limit, WatchClock::duration poll,
                                                       const WatchSystem& system) {
    const std::vector<std::filesystem::path> roots = watch_roots(folder);
    const auto game_running = [&] {
        return std::ranges::any_of(system.running_programs(), [&](const std::filesystem::path& program) {
            return std::ranges::any_of(roots, [&](const std::filesystem::path& root) {
                return program_under_root(root.native(), program.native());
            });
        });
    };
    const auto since = [&](WatchClock::time_point t) { return std::max(system.now() - t, WatchClock::duration::zero()); };

    WatchClock::time_point waiting_since = system.now();
    while (!game_running()) {
        // The limit is tested after a look that found nothing, so a game that appears late is
        // still noticed. A renewed start moves the origin and looks again without sleeping.
        if (since(waiting_since) > wait_limit) {
            const auto again = system.started_again ? system.started_again(waiting_since) : std::nullopt;
            if (!again) return std::nullopt;
            waiting_since = *again;
            continue;
        }
        if (system.sleep(poll)) return std::nullopt;
    }

    const WatchClock::time_point seen = system.now();
    if (system.seen) system.seen();
    int misses = 0;
    // One miss is forgiven: miss, hit, miss leaves the count at 1. The returned time includes the
    // closing polls, so with a 5-second poll it runs roughly 5 to 10 seconds past the real end.
    while (misses < 2) {
        if (system.sleep(poll)) break;
        misses = game_running() ? 0 : misses + 1;
    }
    return since(seen);
}

}  // namespace velto::launch
