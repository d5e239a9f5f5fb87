// The "velto-sound" thread: interface sounds and background music, driven by commands from the UI
// thread. The logic sits in SoundEngine, which tests drive directly with their own clock and output.
#pragma once

#include "input/channel.hpp"
#include "sound/effects.hpp"
#include "sound/mixer.hpp"
#include "sound/output.hpp"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <variant>
#include <vector>

namespace velto::sound {

using Instant = std::chrono::steady_clock::time_point;

struct PlayEffect {
    UiSound sound;
};

/// The sound settings: volume 0 to 1, and music on only with a folder.
struct Configure {
    std::optional<std::filesystem::path> music_folder;
    float volume = 0.5F;
    bool sounds_on = false;
    bool music_on = false;
};

using SoundCommand = std::variant<PlayEffect, Configure>;
using SoundChannel = input::Channel<SoundCommand>;

/// Music players play at half the volume of the effects' scale.
inline constexpr float MUSIC_GAIN = 0.5F;
/// The shortest gap between two Move sounds.
inline constexpr auto MOVE_GAP = std::chrono::milliseconds(40);
/// How long the thread waits for a command before it looks at the music again, while music is on;
/// with it off the thread sleeps until a command comes.
inline constexpr auto COMMAND_WAIT = std::chrono::milliseconds(500);

/// The sound thread's state and its answer to each command and each quiet pass.
class SoundEngine {
public:
    SoundEngine(OutputOpener open_output, std::function<Instant()> clock);
    ~SoundEngine();
    SoundEngine(const SoundEngine&) = delete;
    SoundEngine& operator=(const SoundEngine&) = delete;

    void handle(const SoundCommand& command);
    /// Starts the next track when music is on and nothing is playing.
    void music_step();
    /// Whether music is on, so that the thread has to look at it between commands.
    bool music_wanted() const { return folder_.has_value() && music_on_; }

    Mixer& mixer() { return mixer_; }
    /// The track queued last, if music has started.
    const std::optional<std::filesystem::path>& current_track() const { return current_track_; }
    /// The music player's volume, when there is a player.
    std::optional<float> music_volume() const;

private:
    bool open_output();

    OutputOpener opener_;
    std::function<Instant()> clock_;
    Mixer mixer_;  // outlives the output that pulls it and the players on it
    std::unique_ptr<AudioOutput> output_;
    bool output_tried_ = false;
    bool sounds_on_ = false;
    float volume_ = 0.5F;
    bool music_on_ = false;
    std::optional<std::filesystem::path> folder_;
    std::optional<Player> music_;
    std::vector<std::filesystem::path> playlist_;
    std::optional<std::filesystem::path> current_track_;
    Instant last_move_;
};

/// The thread's body: answers commands until every sender is gone. `wakes`, when given, counts the
/// thread's returns from waiting, for tests.
void sound_thread_main(SoundChannel::Receiver receiver, OutputOpener open_output,
                       std::atomic<std::uint64_t>* wakes = nullptr);

/// The running sound thread and the sending end of its channel. Dropping it closes the channel and
/// waits for the thread, which stops the music and closes the output.
class SoundService {
public:
    SoundService(SoundChannel::Sender sender, std::thread thread);
    ~SoundService();
    SoundService(const SoundService&) = delete;
    SoundService& operator=(const SoundService&) = delete;

    /// Sends without waiting; a thread that has ended drops it.
    void send(SoundCommand command) const;
    void play(UiSound sound) const { send(PlayEffect{sound}); }

private:
    std::optional<SoundChannel::Sender> sender_;
    std::thread thread_;
};

/// Starts "velto-sound" on the SDL output, or nothing when VELTO_NO_SOUND is set (to anything) or
/// the thread cannot be started (logged).
std::unique_ptr<SoundService> start_sound(OutputOpener open_output = open_sdl_output);

}  // namespace velto::sound
