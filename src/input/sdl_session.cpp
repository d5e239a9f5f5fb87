// SDL's start and stop under one process-wide lock, with a count of the sessions using SDL.
#include "input/sdl_session.hpp"

#include <SDL.h>

#include <fmt/format.h>

#include <mutex>

namespace velto::input {

namespace {

std::mutex sdl_lock;
int sessions = 0;  // guarded by sdl_lock

// Undoes the starts that succeeded, newest first. Call with sdl_lock held.
void stop_locked(const std::vector<std::uint32_t>& subsystems) {
    for (auto it = subsystems.rbegin(); it != subsystems.rend(); ++it) SDL_QuitSubSystem(*it);
    if (--sessions == 0) SDL_Quit();
}

}  // namespace

std::expected<SdlSession, std::string> SdlSession::start(std::initializer_list<std::uint32_t> subsystems,
                                                        std::initializer_list<SdlHint> hints) {
    std::lock_guard lock(sdl_lock);
    if (sessions == 0) {
        // SDL would otherwise install its own SIGINT and SIGTERM handlers over the process's.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    }
    for (const SdlHint& hint : hints) SDL_SetHint(hint.name, hint.value);
    if (sessions == 0 && SDL_Init(0) != 0) return std::unexpected(std::string(SDL_GetError()));
    ++sessions;
    std::vector<std::uint32_t> started;
    for (const std::uint32_t subsystem : subsystems) {
        if (SDL_InitSubSystem(subsystem) != 0) {
            std::string error = SDL_GetError();
            stop_locked(started);
            return std::unexpected(std::move(error));
        }
        started.push_back(subsystem);
    }
    return SdlSession(std::move(started));
}

SdlSession::SdlSession(SdlSession&& other) noexcept : subsystems_(std::move(other.subsystems_)), active_(other.active_) {
    other.active_ = false;
}

SdlSession::~SdlSession() {
    if (!active_) return;
    std::lock_guard lock(sdl_lock);
    stop_locked(subsystems_);
}

std::string sdl_version_text() {
    SDL_version version;
    SDL_GetVersion(&version);
    return fmt::format("{}.{}.{}", version.major, version.minor, version.patch);
}

}  // namespace velto::input
