// The sound thread: effects with the Move limit, music one track at a time from a shuffled
// playlist, and the output opened on first need and tried only once.
#include "sound/sound.hpp"

#include "logging/logging.hpp"
#include "sound/decoder.hpp"
#include "sound/music_files.hpp"

#include <pthread.h>

#include <cstdlib>
#include <string>
#include <system_error>

namespace velto::sound {

namespace {

// Runs all sound control on one thread. SoundService sends commands through a channel to
// sound_thread_main, which passes them to a SoundEngine living on that thread's stack. The engine
// plays effects, applies settings and keeps the music going, and its own fields need no lock
// because one thread uses them. Only the mixer is shared, with the output's thread.
spdlog::logger& sound_log() { return logging::target("velto::sound"); }

}  // namespace

SoundEngine::SoundEngine(OutputOpener open_output, std::function<Instant()> clock)
    : opener_(std::move(open_output)), clock_(std::move(clock)), last_move_(clock_() - std::chrono::seconds(1)) {}

// The music player and the output both refer to mixer_, so they are let go here while it still
// exists. Effects still playing are cut off when the output closes.
SoundEngine::~SoundEngine() {
    if (music_) music_->stop();
    music_.reset();
    playlist_.clear();
    output_.reset();
}

std::optional<float> SoundEngine::music_volume() const {
    if (!music_) return std::nullopt;
    return music_->volume();
}

bool SoundEngine::open_output() {
    if (output_) return true;
    if (output_tried_) return false;
    // Set before the attempt, so a failure is logged once and every later call returns false at
    // once.
    output_tried_ = true;
    auto output = opener_(mixer_);
    if (!output) {
        sound_log().warn("no sound device, so Velto stays quiet: {}", output.error());
        return false;
    }
    output_ = std::move(*output);
    return true;
}

void SoundEngine::handle(const SoundCommand& command) {
    if (const auto* effect = std::get_if<PlayEffect>(&command)) {
        if (!sounds_on_) return;
        if (effect->sound == UiSound::Move) {
            const Instant now = clock_();
            if (now - last_move_ < MOVE_GAP) return;
            // Only a Move that passes the limit resets the gap. Of Moves at 0, 30 and 60 ms the
            // second is dropped and the third plays, as it is measured from 0.
            last_move_ = now;
        }
        if (!open_output()) return;
        play_effect(mixer_, effect->sound, volume_);
    } else {
        const auto& configure = std::get<Configure>(command);
        sound_log().debug("sound settings: menu sounds {}, music {}, volume {:.2f}, folder {}", configure.sounds_on ? "on" : "off",
                          configure.music_on ? "on" : "off", configure.volume,
                          configure.music_folder ? configure.music_folder->string() : std::string("none"));
        sounds_on_ = configure.sounds_on;
        volume_ = configure.volume;
        if (music_) music_->set_volume(volume_ * MUSIC_GAIN);
        // Compared with the old values, so this must come before they are overwritten below. A
        // change of volume or menu sounds alone leaves the current track playing.
        if (configure.music_folder != folder_ || configure.music_on != music_on_) {
            if (music_) music_->stop();
            music_.reset();
            playlist_.clear();
        }
        folder_ = configure.music_folder;
        music_on_ = configure.music_on;
    }
    // Lets newly enabled music start now instead of after the next COMMAND_WAIT.
    music_step();
}

// Queues at most one track per call and relies on being called again, by the next command or
// timeout, to follow it with another.
void SoundEngine::music_step() {
    if (!folder_ || !music_on_) return;
    if (music_ && music_->busy()) return;
    if (!open_output()) return;
    // A new walk happens only when the list has run out, so each file found has its turn before
    // any repeats, and files added meanwhile join in the next round.
    if (playlist_.empty()) {
        collect_music_files(*folder_, 0, playlist_);
        shuffle_playlist(playlist_);
        if (playlist_.empty()) return;
    }
    const std::filesystem::path path = std::move(playlist_.back());
    playlist_.pop_back();
    if (!music_) music_.emplace(mixer_.new_player());
    music_->set_volume(volume_ * MUSIC_GAIN);
    // Opened without the mixer's lock, so a slow file does not hold up effects that are already
    // playing.
    auto source = open_music_source(path);
    if (!source) {
        sound_log().warn("couldn't play {}: {}", path.string(), source.error());
        // The path has already left the playlist, so the next step goes on to another file instead
        // of trying this one again.
        return;
    }
    music_->queue(std::move(*source));
    current_track_ = path;
    sound_log().debug("playing {}", path.string());
}

void sound_thread_main(SoundChannel::Receiver receiver, OutputOpener open_output, std::atomic<std::uint64_t>* wakes) {
    SoundEngine engine(std::move(open_output), [] { return std::chrono::steady_clock::now(); });
    while (true) {
        std::optional<SoundCommand> command;
        // Without music nothing is due between commands: the thread sleeps until one comes.
        const auto waited = engine.music_wanted() ? receiver.receive_for(COMMAND_WAIT, command) : receiver.receive(command);
        // Counted before the command is handled, so a higher count does not yet mean that its
        // effect can be seen.
        if (wakes != nullptr) wakes->fetch_add(1);
        switch (waited) {
        // Returning destroys the engine, which closes the output on this same thread.
        case SoundChannel::Wait::Closed: return;
        case SoundChannel::Wait::TimedOut: engine.music_step(); break;
        case SoundChannel::Wait::Value: engine.handle(*command); break;
        }
    }
}

SoundService::SoundService(SoundChannel::Sender sender, std::thread thread)
    : sender_(std::move(sender)), thread_(std::move(thread)) {}

SoundService::~SoundService() {
    // Must come before the join: with the sender still open, the thread would go on waiting for
    // commands and the join would not return.
    sender_.reset();
    if (thread_.joinable()) thread_.join();
}

void SoundService::send(SoundCommand command) const {
    if (sender_) sender_->send(std::move(command));
}

// Callers have to expect a null result, which stands for running without sound.
std::unique_ptr<SoundService> start_sound(OutputOpener open_output) {
    if (std::getenv("VELTO_NO_SOUND")) return nullptr;
    auto [sender, receiver] = SoundChannel::open();
    try {
        // The lambda is mutable so that the receiver and the opener can be moved out of it into
        // the thread's body.
        std::thread thread([receiver = std::move(receiver), open = std::move(open_output)]() mutable {
            pthread_setname_np(pthread_self(), "velto-sound");
            sound_thread_main(std::move(receiver), std::move(open));
        });
        return std::make_unique<SoundService>(std::move(sender), std::move(thread));
    } catch (const std::system_error& error) {
        sound_log().warn("no sound: {}", error.what());
        return nullptr;
    }
}

}  // namespace velto::sound
