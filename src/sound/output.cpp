// SDL audio as the output: its callback thread mixes straight into the device buffer.
#include "sound/output.hpp"

#include "input/sdl_session.hpp"

#include <SDL.h>

namespace velto::sound {

namespace {

// Opens an SDL audio device whose callback asks the mixer for each buffer, and wraps it in an
// object that closes it when destroyed. From the moment the device is unpaused, mixing runs on
// SDL's thread, so the mixer's own lock is what keeps it apart from the threads that queue sounds.
constexpr Uint16 BUFFER_FRAMES = 1024;  // about 21 ms at 48 kHz

class SdlOutput final : public AudioOutput {
public:
    SdlOutput(input::SdlSession session, SDL_AudioDeviceID device) : session_(std::move(session)), device_(device) {}
    // The body runs before the members are destroyed, so the device is closed while session_ still
    // exists.
    ~SdlOutput() override { SDL_CloseAudioDevice(device_); }

private:
    input::SdlSession session_;
    SDL_AudioDeviceID device_;
};

void pull(void* mixer, Uint8* stream, int bytes) {
    // SDL gives the length in bytes: 1024 stereo frames arrive as 8192 bytes, which is 2048
    // floats.
    static_cast<Mixer*>(mixer)->mix({reinterpret_cast<float*>(stream), static_cast<std::size_t>(bytes) / sizeof(float)});
}

}  // namespace

std::expected<std::unique_ptr<AudioOutput>, std::string> open_sdl_output(Mixer& mixer) {
    auto session = input::SdlSession::start({SDL_INIT_AUDIO});
    if (!session) return std::unexpected(session.error());
    SDL_AudioSpec wanted{};
    wanted.freq = SAMPLE_RATE;
    wanted.format = AUDIO_F32SYS;
    wanted.channels = CHANNELS;
    wanted.samples = BUFFER_FRAMES;
    wanted.callback = pull;
    wanted.userdata = &mixer;
    SDL_AudioSpec obtained{};
    // The final 0 allows no change of format, so pull can rely on getting what `wanted` asks for.
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (device == 0) return std::unexpected(std::string(SDL_GetError()));
    // SDL opens devices paused, and the callback would play nothing until this call.
    SDL_PauseAudioDevice(device, 0);
    return std::make_unique<SdlOutput>(std::move(*session), device);
}

}  // namespace velto::sound
