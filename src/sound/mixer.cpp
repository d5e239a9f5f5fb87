// Mixing: each player's front source is read into a scratch buffer, scaled and added.
#include "sound/mixer.hpp"

#include <algorithm>

namespace velto::sound {

// Keeps one track per player, shared between the Player handle that controls it and the Mixer that
// plays it. Both sides touch a track only under the mixer's lock, so a Player must not outlive its
// Mixer. Dropping a handle only marks the track, and the next mix takes it out of the list once
// its queue is empty.
struct Player::Track {
    std::deque<std::unique_ptr<Source>> queue;
    float volume = 1.0F;
    bool detached = false;
    bool dropped = false;
};

Player::~Player() {
    // A moved-from player has no track left, so it has nothing to stop.
    if (!track_) return;
    std::lock_guard guard(mixer_->lock_);
    if (!track_->detached) track_->queue.clear();
    track_->dropped = true;
}

void Player::queue(std::unique_ptr<Source> source) {
    std::lock_guard guard(mixer_->lock_);
    track_->queue.push_back(std::move(source));
}

void Player::set_volume(float volume) {
    std::lock_guard guard(mixer_->lock_);
    track_->volume = volume;
}

float Player::volume() const {
    std::lock_guard guard(mixer_->lock_);
    return track_->volume;
}

bool Player::busy() const {
    std::lock_guard guard(mixer_->lock_);
    return !track_->queue.empty();
}

void Player::stop() {
    std::lock_guard guard(mixer_->lock_);
    track_->queue.clear();
}

void Player::detach() {
    std::lock_guard guard(mixer_->lock_);
    track_->detached = true;
}

Mixer::Mixer() = default;
Mixer::~Mixer() = default;

Player Mixer::new_player() {
    auto track = std::make_shared<Player::Track>();
    std::lock_guard guard(lock_);
    tracks_.push_back(track);
    return Player(*this, std::move(track));
}

// The lock is held while sources are read, so a slow read holds up every Player call. `out` must
// hold whole stereo frames, because an odd sample left over would look like the end of a source.
void Mixer::mix(std::span<float> out) {
    std::fill(out.begin(), out.end(), 0.0F);
    std::lock_guard guard(lock_);
    scratch_.resize(out.size());
    for (const auto& track : tracks_) {
        std::size_t done = 0;  // samples of `out` this track has filled
        while (done < out.size() && !track->queue.empty()) {
            const std::span<float> part(scratch_.data(), out.size() - done);
            const std::size_t frames = track->queue.front()->read(part);
            for (std::size_t i = 0; i < frames * CHANNELS; ++i) out[done + i] += scratch_[i] * track->volume;
            done += frames * CHANNELS;
            // A short read means the source has ended, and the next one fills the rest without a
            // gap. With 1024-frame buffers, a note of 1344 frames gives 1024, then 320, and its
            // successor supplies the other 704. A source that ends exactly at the buffer's edge
            // stays queued, and busy() stays true, until the next mix reads 0 from it.
            if (done < out.size()) track->queue.pop_front();
        }
    }
    // An idle track whose player still exists is kept, since more may be queued on it.
    std::erase_if(tracks_, [](const auto& track) { return track->dropped && track->queue.empty(); });
}

std::size_t Mixer::player_count() const {
    std::lock_guard guard(lock_);
    return tracks_.size();
}

}  // namespace velto::sound
