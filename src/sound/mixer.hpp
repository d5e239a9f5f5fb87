// Velto's own pull mixer: sources of samples, players that queue sources with a volume of their own,
// and the mixer that adds every player's sound for the audio output that pulls it.
#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

namespace velto::sound {

/// The format everything is mixed in: 48 kHz, two channels, 32-bit float, interleaved.
inline constexpr int SAMPLE_RATE = 48000;
inline constexpr int CHANNELS = 2;

/// A stream of stereo frames at SAMPLE_RATE.
class Source {
public:
    virtual ~Source() = default;
    /// Writes up to `out.size() / CHANNELS` frames into `out` and returns how many it wrote; fewer
    /// than asked means the source has ended.
    virtual std::size_t read(std::span<float> out) = 0;
};

class Mixer;

/// A queue of sources played one after another at one volume. Dropping the player stops it,
/// unless it was detached, in which case its queue plays out.
class Player {
public:
    Player(Player&&) noexcept = default;
    Player& operator=(Player&&) noexcept = default;
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;
    ~Player();

    void queue(std::unique_ptr<Source> source);
    void set_volume(float volume);
    float volume() const;
    /// Whether a source is still queued (playing or waiting).
    bool busy() const;
    /// Empties the queue at once.
    void stop();
    /// Lets the queue play out after the player is dropped.
    void detach();

private:
    friend class Mixer;
    struct Track;
    Player(Mixer& mixer, std::shared_ptr<Track> track) : mixer_(&mixer), track_(std::move(track)) {}
    Mixer* mixer_;
    std::shared_ptr<Track> track_;
};

/// Adds the sound of every player. Thread-safe: the output's thread mixes while others control.
class Mixer {
public:
    Mixer();
    ~Mixer();
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    /// A new player at volume 1.0.
    Player new_player();
    /// Fills `out` (interleaved stereo) with the sum of every player; silence where nothing plays.
    void mix(std::span<float> out);
    /// How many players are still in the mix (detached ones leave when their queue is played).
    std::size_t player_count() const;

private:
    friend class Player;
    mutable std::mutex lock_;
    std::vector<std::shared_ptr<Player::Track>> tracks_;
    std::vector<float> scratch_;
};

}  // namespace velto::sound
