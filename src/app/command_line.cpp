// Option parsing and the default data folder.
#include "app/command_line.hpp"

#include "platform/known_folders.hpp"

namespace velto::app {

// Options are applied as they are met, so a repeated one keeps its last value, and the default
// folder stands unless --data-dir replaces it.
ParsedCommandLine parse_command_line(std::span<const std::string_view> args, std::filesystem::path default_data_dir) {
    StartOptions options;
    options.data_dir = std::move(default_data_dir);
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        const bool has_value = i + 1 < args.size();
        if (arg == "--mode") {
            if (!has_value) return OptionError{"--mode needs manage or play"};
            // Stepping i consumes the value, so the loop does not read it as an option: with
            // --mode at index 0, i becomes 1 and the loop goes on at 2.
            const std::string_view mode = args[++i];
            if (mode == "play") {
                options.play = true;
            } else if (mode == "manage") {
                options.play = false;
            } else {
                return OptionError{"unknown mode " + std::string(mode)};
            }
        } else if (arg == "--data-dir") {
            if (!has_value) return OptionError{"--data-dir needs a folder"};
            options.data_dir = std::filesystem::path(std::string(args[++i]));
        } else if (arg == "--fullscreen") {
            options.fullscreen = true;
        } else if (arg == "--reduced-motion") {
            options.reduced_motion = true;
        } else if (arg == "--print-when-ready") {
            options.print_when_ready = true;
        } else if (arg == "--self-check") {
            // Ends the parse at once: options read so far are dropped and later arguments go
            // unchecked, so an unknown option is rejected only when it comes before this one.
            return SelfCheckRequest{};
        } else {
            return OptionError{"unknown option " + std::string(arg)};
        }
    }
    return options;
}

std::filesystem::path default_data_folder() {
    const auto roaming = platform::roaming_app_data_folder();
    const auto local = platform::local_app_data_folder();
    // One missing folder is enough for the fallback, though only the roaming one enters the usual
    // path.
    if (!roaming || !local) return std::filesystem::path("VeltoData") / "Library";
    return *roaming / "Velto" / "data" / "Library";
}

}  // namespace velto::app
