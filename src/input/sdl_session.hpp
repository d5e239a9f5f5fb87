// The one way Velto starts and stops SDL: a process-wide lock and count around SDL's start-up calls,
// which are not safe to make from two threads at once (the controller thread and the self-check's
// probe each start SDL on a thread of their own).
#pragma once

#include <cstdint>
#include <expected>
#include <initializer_list>
#include <string>
#include <vector>

namespace velto::input {

/// An SDL hint (SDL_HINT_* name and its value).
struct SdlHint {
    const char* name;
    const char* value;
};

/// SDL started with some subsystems for as long as the session lives. SDL itself is started by the
/// first session of the process and stopped by the last one; each subsystem is counted by SDL.
class SdlSession {
public:
    /// Sets the hint that keeps SDL away from the process's signal handlers and then `hints`, starts
    /// SDL with no subsystem, then each of `subsystems` (SDL_INIT_* flags) in order, all under the
    /// lock: SDL reads its hints while another thread starts a subsystem. On failure everything
    /// started is undone and SDL's error text is returned.
    static std::expected<SdlSession, std::string> start(std::initializer_list<std::uint32_t> subsystems,
                                                        std::initializer_list<SdlHint> hints = {});

    SdlSession(SdlSession&& other) noexcept;
    SdlSession& operator=(SdlSession&&) = delete;
    SdlSession(const SdlSession&) = delete;
    SdlSession& operator=(const SdlSession&) = delete;
    /// Stops the subsystems in reverse order, then SDL when no other session is left.
    ~SdlSession();

private:
    explicit SdlSession(std::vector<std::uint32_t> subsystems) : subsystems_(std::move(subsystems)) {}
    std::vector<std::uint32_t> subsystems_;
    bool active_ = true;
};

/// The version of the SDL library the program runs with, as "major.minor.patch".
std::string sdl_version_text();

}  // namespace velto::input
