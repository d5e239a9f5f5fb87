// The stderr sink, the directive filter and the registry of per-target loggers.
#include "logging/logging.hpp"

#include <spdlog/sinks/stdout_sinks.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>

namespace velto::logging {

namespace {

std::optional<spdlog::level::level_enum> parse_level(std::string_view text) {
    static constexpr std::pair<std::string_view, spdlog::level::level_enum> LEVELS[] = {
        {"trace", spdlog::level::trace}, {"debug", spdlog::level::debug}, {"info", spdlog::level::info},
        {"warn", spdlog::level::warn},   {"error", spdlog::level::err},   {"off", spdlog::level::off},
    };
    // The match is exact and case-sensitive, so "INFO" or "warning" gives no level and the caller
    // skips that directive.
    for (const auto& [name, level] : LEVELS) {
        if (text == name) return level;
    }
    return std::nullopt;
}

std::string_view trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    // Once a first character is found, a last one must exist too. For "  a b " the positions are 2
    // and 4, so 4 - 2 + 1 = 3 characters are kept.
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool covers(std::string_view parent, std::string_view target) {
    if (parent.empty()) return true;
    if (!target.starts_with(parent)) return false;
    // The "::" test stops a match in the middle of a name: "velto" covers "velto" and "velto::ui",
    // but not "velto2".
    return target.size() == parent.size() || target.substr(parent.size()).starts_with("::");
}

// Loggers share one sink; the registry is only touched under its lock.
struct Registry {
    std::mutex lock;
    std::vector<Directive> directives;
    std::shared_ptr<spdlog::sinks::sink> sink;
    // The transparent comparison lets target() search with a string_view without building a string
    // first.
    std::map<std::string, std::shared_ptr<spdlog::logger>, std::less<>> loggers;
};

Registry& registry() {
    // Initialisation of a function-local static runs once even when several threads arrive
    // together, so the first log call may come from any thread.
    static auto* instance = [] {
        auto* r = new Registry;  // never destroyed: threads may still log while the process ends
        r->sink = std::make_shared<spdlog::sinks::stderr_sink_mt>();
        // Time stamp, level, target, message; never colour codes.
        r->sink->set_pattern("%Y-%m-%dT%H:%M:%S.%e %-5l %n: %v");
        return r;
    }();
    return *instance;
}

}  // namespace

std::vector<Directive> parse_directives(std::string_view text) {
    std::vector<Directive> directives;
    while (!text.empty()) {
        const auto comma = text.find(',');
        const std::string_view piece = trim(text.substr(0, comma));
        // Without another comma the rest becomes empty, which ends the loop; otherwise it goes on
        // behind the comma.
        text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
        if (piece.empty()) continue;
        const auto equals = piece.find('=');
        if (equals == std::string_view::npos) {
            // A bare level gets the empty target, which covers() accepts for any logger and which
            // loses to any longer target that also applies.
            if (auto level = parse_level(piece)) directives.push_back({"", *level});
            continue;
        }
        const std::string_view target = trim(piece.substr(0, equals));
        // "=debug" is dropped here, because an empty target would turn it into a level for all
        // loggers.
        if (target.empty()) continue;
        if (auto level = parse_level(trim(piece.substr(equals + 1)))) directives.push_back({std::string(target), *level});
    }
    return directives;
}

spdlog::level::level_enum level_for(const std::vector<Directive>& directives, std::string_view target) {
    const Directive* best = nullptr;
    for (const auto& d : directives) {
        // Targets that cover the same name are all prefixes of it, so the longer one is the more
        // specific. With >= the later of two equal targets wins: "info,debug" gives debug.
        if (covers(d.target, target) && (best == nullptr || d.target.size() >= best->target.size())) best = &d;
    }
    return best ? best->level : spdlog::level::err;
}

void init_from_environment() {
    Registry& r = registry();
    const char* filter = std::getenv("VELTO_LOG");
    std::lock_guard guard(r.lock);
    r.directives = parse_directives(filter ? filter : "");
    // Loggers created earlier got their level from the old directives, so each one is set again
    // under the same lock.
    for (auto& [name, logger] : r.loggers) logger->set_level(level_for(r.directives, name));
}

// The returned reference stays valid after the lock is released, because the registry holds the
// logger and neither removes entries nor is destroyed.
spdlog::logger& target(std::string_view name) {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    if (auto it = r.loggers.find(name); it != r.loggers.end()) return *it->second;
    auto logger = std::make_shared<spdlog::logger>(std::string(name), r.sink);
    logger->set_level(level_for(r.directives, name));
    logger->flush_on(spdlog::level::warn);
    return *r.loggers.emplace(std::string(name), std::move(logger)).first->second;
}

}  // namespace velto::logging
