// Sound through SDL's dummy audio driver, and the thread's start and stop.
#include "sound/sound.hpp"

#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <condition_variable>

namespace velto::sound {
namespace {

using velto::testing::EnvGuard;

// A note that tells the test when the output has pulled all of it.
class WatchedSource final : public Source {
public:
    WatchedSource(std::mutex& lock, std::condition_variable& done, bool& finished)
        : inner_(note_source(effect_notes(UiSound::Move)[0], 0.12F)), lock_(lock), done_(done), finished_(finished) {}
    std::size_t read(std::span<float> out) override {
        const std::size_t frames = inner_->read(out);
        if (frames < out.size() / CHANNELS) {
            std::lock_guard guard(lock_);
            finished_ = true;
            done_.notify_all();
        }
        return frames;
    }

private:
    std::unique_ptr<Source> inner_;
    std::mutex& lock_;
    std::condition_variable& done_;
    bool& finished_;
};

TEST(SoundOutput, DummyDriverPlaysAnEffect) {
    EnvGuard driver("SDL_AUDIODRIVER", "dummy");
    Mixer mixer;
    auto output = open_sdl_output(mixer);
    ASSERT_TRUE(output) << output.error();
    std::mutex lock;
    std::condition_variable done;
    bool finished = false;
    {
        Player player = mixer.new_player();
        player.queue(std::make_unique<WatchedSource>(lock, done, finished));
        player.detach();
    }
    std::unique_lock guard(lock);
    EXPECT_TRUE(done.wait_for(guard, std::chrono::seconds(10), [&] { return finished; }));
}

TEST(SoundOutput, ThreadStartsOnlyWithoutTheSwitch) {
    {
        EnvGuard off("VELTO_NO_SOUND", "");
        EXPECT_EQ(start_sound(), nullptr);
    }
    EnvGuard on("VELTO_NO_SOUND", nullptr);
    EnvGuard driver("SDL_AUDIODRIVER", "dummy");
    auto service = start_sound();
    ASSERT_NE(service, nullptr);
    service->send(Configure{std::nullopt, 0.5F, true, false});
    service->play(UiSound::Confirm);
    service.reset();  // closes the channel and waits for the thread to end
}

}  // namespace
}  // namespace velto::sound
