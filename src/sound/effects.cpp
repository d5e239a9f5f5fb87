// Tone generation for the interface sounds.
#include "sound/effects.hpp"

#include <array>
#include <cmath>
#include <numbers>

namespace velto::sound {

namespace {

// Turns an interface sound into its table of notes, and each note into a source that computes
// samples only as they are asked for. play_effect hands these sources to a mixer player, while
// render_effect drains the same kind of source itself, so both paths share one tone generator. A
// source carries its own phase and position and cannot be rewound, so it is good for one playing.
constexpr std::array<Note, 1> MOVE{{{880.0F, 28}}};
constexpr std::array<Note, 2> CONFIRM{{{660.0F, 40}, {990.0F, 60}}};
constexpr std::array<Note, 2> BACK{{{520.0F, 40}, {390.0F, 60}}};

class NoteSource final : public Source {
public:
    NoteSource(const Note& note, float gain)
        : step_(note.frequency / SAMPLE_RATE),
          gain_(gain),
          total_(note.duration_ms * SAMPLE_RATE / 1000),
          ramp_(EFFECT_RAMP_MS * SAMPLE_RATE / 1000) {}

    // Once the note is used up this returns 0 on each further call, since produced_ stops at
    // total_. A 28 ms note has 28 * 48000 / 1000 = 1344 frames, and the first 192 of them rise.
    std::size_t read(std::span<float> out) override {
        const std::size_t frames = std::min<std::size_t>(out.size() / CHANNELS, total_ - produced_);
        for (std::size_t i = 0; i < frames; ++i, ++produced_) {
            const float ramp = produced_ < ramp_ ? static_cast<float>(produced_) / static_cast<float>(ramp_) : 1.0F;
            const float sample = sine_wave(phase_) * ramp * gain_;
            for (int c = 0; c < CHANNELS; ++c) out[i * CHANNELS + static_cast<std::size_t>(c)] = sample;
            // Kept within one period so that long notes do not lose precision.
            phase_ += step_;
            // One subtraction is enough as long as the frequency is below SAMPLE_RATE, which keeps
            // step_ under 1.
            if (phase_ >= 1.0F) phase_ -= 1.0F;
        }
        return frames;
    }

private:
    float step_;
    float gain_;
    std::uint64_t total_;
    std::uint64_t ramp_;
    std::uint64_t produced_ = 0;
    float phase_ = 0.0F;
};

}  // namespace

std::span<const Note> effect_notes(UiSound sound) {
    switch (sound) {
    case UiSound::Move: return MOVE;
    case UiSound::Confirm: return CONFIRM;
    case UiSound::Back: return BACK;
    }
    // A value outside the enum has no notes, so nothing is queued or rendered for it.
    return {};
}

float sine_wave(float x) { return std::sin(2.0F * std::numbers::pi_v<float> * x); }

std::unique_ptr<Source> note_source(const Note& note, float gain) { return std::make_unique<NoteSource>(note, gain); }

void play_effect(Mixer& mixer, UiSound sound, float volume) {
    Player player = mixer.new_player();
    for (const Note& note : effect_notes(sound)) player.queue(note_source(note, volume * EFFECT_GAIN));
    // The player is destroyed at the closing brace, and without this its destructor would empty
    // the queue before the notes are heard.
    player.detach();
}

std::vector<float> render_effect(UiSound sound, float volume) {
    std::vector<float> mono;
    std::array<float, 256 * CHANNELS> block{};
    for (const Note& note : effect_notes(sound)) {
        auto source = note_source(note, volume * EFFECT_GAIN);
        // Stops at the read that returns 0: the 1344 frames of Move come as five blocks of 256,
        // one of 64, then none.
        while (const std::size_t frames = source->read(block)) {
            for (std::size_t i = 0; i < frames; ++i) mono.push_back(block[i * CHANNELS]);
        }
    }
    return mono;
}

}  // namespace velto::sound
