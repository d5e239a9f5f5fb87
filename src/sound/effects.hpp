// The interface sounds: short sine tones generated on the fly, one list of notes per sound.
#pragma once

#include "sound/mixer.hpp"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace velto::sound {

enum class UiSound : std::uint8_t { Move = 0, Confirm = 1, Back = 2 };

struct Note {
    float frequency;          ///< hertz
    std::uint64_t duration_ms;
};

/// The notes of a sound, played one after another.
std::span<const Note> effect_notes(UiSound sound);

/// sin(2πx) for the phase x, a fraction of one period.
float sine_wave(float x);

/// The gain of effect notes at `volume` (0 to 1).
inline constexpr float EFFECT_GAIN = 0.12F;
/// How long each note takes to rise from silence to full strength.
inline constexpr std::uint64_t EFFECT_RAMP_MS = 4;

/// One note as a source: a sine at SAMPLE_RATE starting at phase 0, cut to its duration, rising
/// linearly over the first EFFECT_RAMP_MS, scaled by `gain`; the same sample on both channels.
std::unique_ptr<Source> note_source(const Note& note, float gain);

/// Queues the notes of `sound` at `volume` on a new player of `mixer` and lets them play out.
void play_effect(Mixer& mixer, UiSound sound, float volume);

/// The samples of `sound` at `volume` as one channel, as they are played.
std::vector<float> render_effect(UiSound sound, float volume);

}  // namespace velto::sound
