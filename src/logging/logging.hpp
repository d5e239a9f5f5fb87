// Process-wide logging: one plain line per event on standard error, filtered by VELTO_LOG.
#pragma once

#include <spdlog/logger.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velto::logging {

/// One filter directive: a bare level (empty target) or "target=level".
struct Directive {
    std::string target;
    spdlog::level::level_enum level = spdlog::level::err;
    bool operator==(const Directive&) const = default;
};

/// Parses comma-separated directives ("info", "velto::ui=debug", "velto=warn,velto::sound=trace");
/// pieces that do not parse are skipped.
std::vector<Directive> parse_directives(std::string_view text);

/// The level that `target` logs at under `directives`: the most specific directive whose target is
/// `target` or one of its parents ("velto" covers "velto::ui"); errors only when none applies.
spdlog::level::level_enum level_for(const std::vector<Directive>& directives, std::string_view target);

/// Installs the standard-error output and the filter from the VELTO_LOG environment variable.
/// Call once, first thing in main; loggers made before it are brought in line.
void init_from_environment();

/// The logger of a module path such as "velto::storage"; made on first use and kept for the process.
spdlog::logger& target(std::string_view name);

}  // namespace velto::logging
