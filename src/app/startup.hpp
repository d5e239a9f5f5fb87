// Start-up and the life of a normal run.
#pragma once

#include "app/command_line.hpp"

#include <expected>
#include <string>

namespace velto::app {

/// Runs the application until its window closes; an error text says why it could not start.
std::expected<void, std::string> run_app(StartOptions options);

}  // namespace velto::app
