// Launcher links and folders go to the desktop opener; a game's own program is run directly.
#include "launch/links.hpp"

#include "launch/launch_action.hpp"
#include "logging/logging.hpp"
#include "platform/opener.hpp"
#include "platform/process.hpp"
#include "platform/steam_install.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <system_error>

namespace velto::launch {

std::expected<void, std::string> open_store_link(std::string_view link) {
    const std::string_view launcher = launcher_name(link);
    // Only Steam's absence can be told in advance; the folder itself is not needed.
    if (link.starts_with("steam:") && !platform::find_steam_root())
        return std::unexpected(std::string("Steam isn't installed on this computer, so Velto can't start this game."));
    if (auto opened = platform::open_with_desktop(link); !opened)
        return std::unexpected(fmt::format("Couldn't reach {}: {}", launcher, opened.error()));
    return {};
}

RunResult program_run_result(int exit_code, Clock::duration elapsed) {
    if (elapsed < Clock::duration::zero()) elapsed = Clock::duration::zero();
    if (exit_code != 0 && elapsed < std::chrono::seconds(5))
        return std::unexpected(std::string("It closed straight away. Try starting it outside Velto once."));
    return elapsed;
}

RunResult run_program_and_wait(const std::filesystem::path& path, const RunControl& control) {
    std::error_code ec;
    const auto info = std::filesystem::status(path, ec);
    if (ec || !std::filesystem::exists(info)) return std::unexpected(fmt::format("Velto can't find {} any more. Was it moved or deleted?", path.string()));

    // The program starts in its own folder, so a relative path must not be read from there again.
    const std::filesystem::path program = std::filesystem::absolute(path, ec);
    if (ec) return std::unexpected(fmt::format("Couldn't start it: {}", ec.message()));
    // A Windows program starts through Wine, with the program as Wine's argument.
    std::optional<std::filesystem::path> wine;
    if (platform::is_windows_program(program)) {
        wine = platform::find_on_path("wine");
        if (!wine) return std::unexpected(fmt::format("{} is a Windows program. Install Wine to start it.", program.filename().string()));
    }
    const platform::StopSignal never;
    const platform::StopSignal& stop = control.stop ? *control.stop : never;
    const Clock::time_point started = control.now();
    const auto ended = wine ? platform::run_program_tree(*wine, program.parent_path(), stop, {program.string()})
                            : platform::run_program_tree(program, program.parent_path(), stop);
    if (!ended) return std::unexpected(fmt::format("Couldn't start it: {}", ended.error()));
    const Clock::duration elapsed = control.now() - started;
    // Velto is closing while the game runs on: what was played so far counts.
    if (!*ended) return std::max(elapsed, Clock::duration::zero());
    return program_run_result(**ended, elapsed);
}

std::expected<void, std::string> open_folder(const std::filesystem::path& folder) {
    if (auto opened = platform::open_with_desktop(folder.string()); !opened)
        return std::unexpected(fmt::format("Couldn't open the folder: {}", opened.error()));
    return {};
}

void open_in_browser(std::string_view address) {
    if (auto opened = platform::open_with_desktop(address); !opened)
        logging::target("velto::platform").error("could not open the browser: {}", opened.error());
}

}  // namespace velto::launch
