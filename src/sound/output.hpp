// The audio output: the device that pulls the mixer's sound, opened through SDL's audio.
#pragma once

#include "sound/mixer.hpp"

#include <expected>
#include <functional>
#include <memory>
#include <string>

namespace velto::sound {

/// An open output that pulls a mixer until it is closed by being dropped.
class AudioOutput {
public:
    virtual ~AudioOutput() = default;
};

using OutputOpener = std::function<std::expected<std::unique_ptr<AudioOutput>, std::string>(Mixer&)>;

/// Opens the default audio device at the mixer's format (SDL converts when the device differs) and
/// starts pulling `mixer`, which must outlive the output. Fails with SDL's error text.
std::expected<std::unique_ptr<AudioOutput>, std::string> open_sdl_output(Mixer& mixer);

}  // namespace velto::sound
