// The command line: options, the usage line, and the default data folder.
#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace velto::app {

inline constexpr std::string_view USAGE =
    "usage: velto [--mode manage|play] [--fullscreen] [--data-dir FOLDER] [--reduced-motion] [--self-check]";

/// What start-up needs from the command line.
struct StartOptions {
    std::filesystem::path data_dir;
    bool play = false;
    bool reduced_motion = false;
    bool print_when_ready = false;
    bool fullscreen = false;
    bool operator==(const StartOptions&) const = default;
};

/// "--self-check" was given: run the checks instead of the application.
struct SelfCheckRequest {
    bool operator==(const SelfCheckRequest&) const = default;
};

/// The command line was rejected; `message` is the first line of what is printed.
struct OptionError {
    std::string message;
    bool operator==(const OptionError&) const = default;
};

using ParsedCommandLine = std::variant<StartOptions, SelfCheckRequest, OptionError>;

/// Reads the arguments after the program name, left to right; the first error stops the parse.
ParsedCommandLine parse_command_line(std::span<const std::string_view> args, std::filesystem::path default_data_dir);

/// "<roaming app data>/Velto/data/Library", or the relative "VeltoData/Library" when the per-user
/// data folders cannot be found.
std::filesystem::path default_data_folder();

}  // namespace velto::app
