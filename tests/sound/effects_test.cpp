// The interface sounds rendered offline: length, pitch, ramp and peak of every note.
#include "sound/effects.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace velto::sound {
namespace {

struct NoteShape {
    double frequency;
    float peak;
};

// The pitch from the upward zero crossings and the peak of `samples`.
NoteShape measure(std::span<const float> samples) {
    std::vector<std::size_t> crossings;
    for (std::size_t i = 1; i < samples.size(); ++i) {
        if (samples[i - 1] < 0 && samples[i] >= 0) crossings.push_back(i);
    }
    NoteShape shape{0, 0};
    if (crossings.size() >= 2) {
        shape.frequency = static_cast<double>(crossings.size() - 1) * SAMPLE_RATE / static_cast<double>(crossings.back() - crossings.front());
    }
    for (const float s : samples) shape.peak = std::max(shape.peak, std::fabs(s));
    return shape;
}

// Every note rises linearly from silence over its first 4 ms (192 samples at 48 kHz).
void expect_ramp(std::span<const float> note, float gain) {
    EXPECT_EQ(note[0], 0.0F);
    for (std::size_t i = 0; i < 192; ++i) ASSERT_LE(std::fabs(note[i]), gain * static_cast<float>(i) / 192.0F + 1e-6F) << i;
    const auto after = measure(note.subspan(192));
    EXPECT_NEAR(after.peak, gain, gain * 0.01F);
}

TEST(Effects, NotesAtFullVolume) {
    struct Case {
        UiSound sound;
        std::vector<std::pair<double, std::size_t>> notes;  // frequency, samples
    };
    const Case cases[] = {
        {UiSound::Move, {{880, 1344}}},
        {UiSound::Confirm, {{660, 1920}, {990, 2880}}},
        {UiSound::Back, {{520, 1920}, {390, 2880}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.sound));
        const std::vector<float> samples = render_effect(c.sound, 1.0F);
        std::size_t total = 0;
        for (const auto& note : c.notes) total += note.second;
        ASSERT_EQ(samples.size(), total);
        std::size_t start = 0;
        for (const auto& [frequency, length] : c.notes) {
            const std::span<const float> note(samples.data() + start, length);
            EXPECT_NEAR(measure(note).frequency, frequency, frequency * 0.01);
            expect_ramp(note, 0.12F);
            start += length;
        }
        // The notes end abruptly: the last sample is still near full strength somewhere in the
        // last period rather than faded out.
        EXPECT_GT(measure(std::span(samples).last(120)).peak, 0.1F);
    }
}

TEST(Effects, VolumeScalesTheGain) {
    for (const float volume : {0.25F, 0.5F, 0.75F}) {
        SCOPED_TRACE(volume);
        EXPECT_NEAR(measure(render_effect(UiSound::Move, volume)).peak, 0.12F * volume, 0.0012F * volume);
    }
    EXPECT_NEAR(measure(render_effect(UiSound::Confirm, 0.25F)).peak, 0.03F, 0.0003F);
    EXPECT_FLOAT_EQ(sine_wave(0.25F), 1.0F);
}

TEST(Effects, MixerAddsOverlappingEffects) {
    Mixer mixer;
    play_effect(mixer, UiSound::Move, 1.0F);
    play_effect(mixer, UiSound::Move, 1.0F);
    std::vector<float> out(2 * 1344 * CHANNELS);
    mixer.mix(out);
    const std::vector<float> single = render_effect(UiSound::Move, 1.0F);
    EXPECT_NEAR(out[400 * CHANNELS], 2 * single[400], 1e-6);
    EXPECT_NEAR(out[400 * CHANNELS + 1], 2 * single[400], 1e-6);
    EXPECT_EQ(out[1344 * CHANNELS], 0.0F);
    EXPECT_EQ(mixer.player_count(), 0U);  // detached players leave once played
}

}  // namespace
}  // namespace velto::sound
