// The sound thread's logic with a made-up clock and an output that the test pulls itself.
#include "sound/audio_files.hpp"
#include "sound/decoder.hpp"
#include "sound/music_files.hpp"
#include "sound/sound.hpp"

#include "logging/logging.hpp"
#include "support/temp_dir.hpp"

#include <spdlog/sinks/ringbuffer_sink.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <fstream>
#include <set>
#include <thread>

namespace velto::sound {
namespace {

using std::chrono::milliseconds;
using velto::testing::TempDir;

// Drives the sound engine, its thread loop, the music file walk and the decoder without a real
// sound device. The engine tests send commands straight to the engine on the test's own thread,
// move its clock by hand and pull samples out of its mixer, so timing and loudness come out the
// same on every run. Warnings are caught in a ring buffer and checked as text. One test runs the
// real thread loop instead and counts its wakes. The file and decoder tests work on temporary
// folders whose contents they create first.
class NoDevice final : public AudioOutput {};

// The engine with a clock the test moves and an output that only counts how often it was opened.
class EngineFixture : public ::testing::Test {
protected:
    // The sink is attached to a logger that outlives the fixture, so the destructor has to take it
    // off again; otherwise each test would leave one more sink behind. Members are built before
    // this body runs, so `warnings` already exists here, and nothing the engine logs while it is
    // constructed is caught.
    EngineFixture() {
        auto& log = logging::target("velto::sound");
        log.set_level(spdlog::level::warn);
        log.sinks().push_back(warnings);
    }
    ~EngineFixture() override {
        auto& sinks = logging::target("velto::sound").sinks();
        std::erase(sinks, warnings);
    }

    std::vector<std::string> warning_lines() const { return warnings->last_formatted(); }

    // Pulls `seconds` of sound through the mixer and returns its peak.
    float render(double seconds) {
        std::vector<float> out(static_cast<std::size_t>(seconds * SAMPLE_RATE) * CHANNELS);
        engine.mixer().mix(out);
        float peak = 0;
        for (const float s : out) peak = std::max(peak, std::fabs(s));
        return peak;
    }

    // Declared before `engine` on purpose: the engine's two callbacks read the members below
    // through `this`, so those must be built before the engine and destroyed after it.
    std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> warnings = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(100);
    Instant now{};
    int opened = 0;
    bool device_present = true;
    SoundEngine engine{[this](Mixer&) -> std::expected<std::unique_ptr<AudioOutput>, std::string> {
                           // Counted before the device check, so a failed attempt to open counts
                           // as well.
                           ++opened;
                           if (!device_present) return std::unexpected(std::string("no device here"));
                           return std::make_unique<NoDevice>();
                       },
                       [this] { return now; }};
};

TEST_F(EngineFixture, MoveLimitAndUnlimitedChimes) {
    engine.handle(PlayEffect{UiSound::Move});  // sounds are off until configured
    EXPECT_EQ(opened, 0);
    engine.handle(Configure{std::nullopt, 1.0F, true, false});
    engine.handle(PlayEffect{UiSound::Move});
    // 30 ms after the first Move the next one is dropped; the one 45 ms later, 75 ms after the
    // first, plays. Nothing is rendered in this test, so no player runs out and the count shows
    // how many sounds were let through.
    now += milliseconds(30);
    engine.handle(PlayEffect{UiSound::Move});
    EXPECT_EQ(engine.mixer().player_count(), 1U);
    now += milliseconds(45);
    engine.handle(PlayEffect{UiSound::Move});
    EXPECT_EQ(engine.mixer().player_count(), 2U);

    // A Move dropped while sounds are off does not count for the limit.
    now += milliseconds(30);
    engine.handle(Configure{std::nullopt, 1.0F, false, false});
    engine.handle(PlayEffect{UiSound::Move});
    // The last Move that played is now 30 + 15 = 45 ms back, the dropped one just 15 ms. If the
    // dropped one counted, the next Move would be inside the 30 ms already shown to be too short,
    // and the count would stay at 2.
    now += milliseconds(15);
    engine.handle(Configure{std::nullopt, 1.0F, true, false});
    engine.handle(PlayEffect{UiSound::Move});
    EXPECT_EQ(engine.mixer().player_count(), 3U);

    // Three chimes at the same instant, two of them alike, all get a player: 3 + 3 = 6.
    engine.handle(PlayEffect{UiSound::Confirm});
    engine.handle(PlayEffect{UiSound::Confirm});
    engine.handle(PlayEffect{UiSound::Back});
    EXPECT_EQ(engine.mixer().player_count(), 6U);
    EXPECT_EQ(opened, 1);  // opened once, on first need
}

TEST_F(EngineFixture, VolumeOfEffectsAndMusic) {
    TempDir music;
    testing::write_wav(music / "a.wav", 0.2);
    engine.handle(Configure{std::nullopt, 0.25F, true, false});
    engine.handle(PlayEffect{UiSound::Confirm});
    // At volume 0.25 a peak of 0.03 stands for 0.12 at full volume; the tolerance is one percent.
    EXPECT_NEAR(render(0.1), 0.03F, 0.0003F);

    engine.handle(Configure{music.path(), 0.25F, true, true});
    // Music plays at half the set volume: 0.25 gives 0.125 and 1.0 gives 0.5. These are powers of
    // two, which a float holds exactly, so comparing for equality works.
    EXPECT_EQ(engine.music_volume(), 0.125F);
    engine.handle(Configure{music.path(), 1.0F, true, true});
    EXPECT_EQ(engine.music_volume(), 0.5F);
}

TEST_F(EngineFixture, NoDeviceWarnsOnceAndStaysQuiet) {
    device_present = false;
    engine.handle(Configure{std::nullopt, 1.0F, true, false});
    engine.handle(PlayEffect{UiSound::Confirm});
    engine.handle(PlayEffect{UiSound::Back});
    // The second effect neither tries the device again nor repeats the warning.
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(engine.mixer().player_count(), 0U);
    ASSERT_EQ(warning_lines().size(), 1U);
    EXPECT_NE(warning_lines()[0].find("no sound device, so Velto stays quiet: no device here"), std::string::npos);
}

TEST_F(EngineFixture, EachFileOncePerCycleAndDamagedFilesSkipped) {
    TempDir music;
    std::filesystem::create_directories(music / "disc 1");
    testing::write_wav(music / "a.wav", 0.05);
    testing::write_wav(music / "disc 1" / "b.WAV", 0.05);
    testing::write_wav(music / "c.wav", 0.05);
    std::ofstream(music / "broken.flac") << "this is not a FLAC file at all";
    std::ofstream(music / "notes.txt") << "not music";

    engine.handle(Configure{music.path(), 1.0F, true, true});
    std::vector<std::filesystem::path> played;
    // Eight passes are two cycles of four: three good files and the broken one, which uses up a
    // pass in silence. The text file is no entry. Configure already starts the first track, so
    // pass 0 must not step.
    for (int pass = 0; pass < 8; ++pass) {
        if (pass > 0) engine.music_step();
        // Longer than every track, so the next pass starts the next one; silence means the pass
        // met the broken file.
        if (render(0.2) > 0) played.push_back(*engine.current_track());
    }
    // Two cycles of four entries each: every good file twice, each once per cycle.
    ASSERT_EQ(played.size(), 6U);
    const std::set<std::filesystem::path> expected{music / "a.wav", music / "disc 1" / "b.WAV", music / "c.wav"};
    // A set drops duplicates, so three plays equal the three expected files only if none was
    // repeated. The order within a cycle is left open.
    EXPECT_EQ(std::set(played.begin(), played.begin() + 3), expected);
    EXPECT_EQ(std::set(played.begin() + 3, played.end()), expected);

    std::size_t broken_warnings = 0;
    for (const auto& line : warning_lines()) {
        if (line.find("couldn't play " + (music / "broken.flac").string() + ": ") != std::string::npos) ++broken_warnings;
    }
    EXPECT_EQ(broken_warnings, 2U);  // once per attempt, one attempt per cycle
    EXPECT_EQ(warning_lines().size(), 2U);
}

TEST_F(EngineFixture, MusicStopsOnAFolderChangeButNotForTheSameFolder) {
    TempDir music;
    testing::write_wav(music / "long.wav", 2.0);
    engine.handle(Configure{music.path(), 1.0F, true, true});
    EXPECT_GT(render(0.1), 0.1F);
    engine.handle(Configure{music.path(), 0.5F, true, true});
    EXPECT_GT(render(0.1), 0.05F);  // the same track goes on, quieter
    engine.handle(Configure{music.path(), 0.5F, true, false});
    // The track is 2 s long and 0.2 s of it has been pulled, so this silence comes from switching
    // music off and not from the track's end.
    EXPECT_EQ(render(0.1), 0.0F);
    EXPECT_EQ(engine.music_volume(), std::nullopt);
    // Music on without a folder scans nothing.
    engine.handle(Configure{std::nullopt, 0.5F, true, true});
    EXPECT_EQ(render(0.1), 0.0F);
}

// The thread itself: with music off it sleeps until a command comes; with music on it looks at the
// music between commands, to start the next track when one ends.
TEST(SoundThread, SleepsBetweenCommandsUnlessMusicIsOn) {
    auto [sender, receiver] = SoundChannel::open();
    // Held in an optional so that the test can destroy the sender at a chosen moment, while the
    // thread is still running.
    std::optional<SoundChannel::Sender> commands(std::move(sender));
    std::atomic<std::uint64_t> wakes = 0;
    std::thread thread([&wakes, receiver = std::move(receiver)]() mutable {
        sound_thread_main(
            std::move(receiver), [](Mixer&) -> std::expected<std::unique_ptr<AudioOutput>, std::string> { return std::make_unique<NoDevice>(); },
            &wakes);
    });
    const auto wakes_reach = [&](std::uint64_t count) {
        // Waits at most 6000 x 10 ms, one minute, and returns as soon as the count is reached, so
        // a slow machine delays the test instead of failing it.
        for (int n = 0; n < 6000 && wakes.load() < count; ++n) std::this_thread::sleep_for(milliseconds(10));
        return wakes.load() >= count;
    };
    const auto quiet_wakes = [&] {
        const std::uint64_t before = wakes.load();
        std::this_thread::sleep_for(milliseconds(1200));
        return wakes.load() - before;
    };

    commands->send(Configure{std::nullopt, 0.5F, true, false});
    // The wake for this command has to be over before the quiet time is measured, or it would be
    // counted there.
    ASSERT_TRUE(wakes_reach(1));
    EXPECT_EQ(quiet_wakes(), 0U) << "with music off";

    TempDir music;
    commands->send(Configure{music.path(), 0.5F, true, true});
    const std::uint64_t on = wakes.load();
    // The command itself accounts for one wake at most, so reaching three more shows the thread
    // waking by itself. The folder is empty, so this holds even with no track to play.
    EXPECT_TRUE(wakes_reach(on + 3)) << "with music on";

    commands->send(Configure{music.path(), 0.5F, true, false});
    commands.reset();  // the last sender gone ends the thread
    // The join has to come before `wakes` goes out of scope, since the thread writes to it.
    thread.join();
}

TEST(MusicFiles, ExtensionTable) {
    struct Case {
        const char* name;
        bool music;
    };
    const Case cases[] = {
        {"song.mp3", true},   {"SONG.MP3", true},      {"a.flac", true},   {"a.Ogg", true},
        {"a.wav", true},      {"a.m4a", true},         {"a.mp3.txt", false}, {".mp3", false},
        {"mp3", false},       {"a.aac", false},        {"a.", false},        {"dir.d/a", false},
    };
    // None of these files exist, so the name alone decides. A leading dot starts a file name and
    // not an extension, so ".mp3" is no music, and a dot in a folder's name does not count.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(is_music_file(c.name), c.music);
    }
}

TEST(MusicFiles, WalkOrderDepthAndLinks) {
    TempDir root;
    const auto music = root / "music";
    std::filesystem::create_directories(music / "1" / "2" / "3" / "4");
    std::filesystem::create_directories(root / "elsewhere");
    testing::write_wav(music / "z.wav", 0.01);
    testing::write_wav(music / "1" / "a.mp3", 0.01);
    testing::write_wav(music / "1" / "2" / "3" / "deep.ogg", 0.01);
    testing::write_wav(music / "1" / "2" / "3" / "4" / "too deep.ogg", 0.01);
    testing::write_wav(root / "elsewhere" / "linked.flac", 0.01);
    std::filesystem::create_directory_symlink(root / "elsewhere", music / "0 link");
    // The link leads back to `music`, so files such as z.wav can turn up again under longer paths.
    // That is why the total is checked as at least four and not as an exact number.
    std::filesystem::create_directory_symlink(music, music / "1" / "loop");  // a cycle, bounded by depth

    std::vector<std::filesystem::path> files;
    collect_music_files(music, 0, files);
    ASSERT_GE(files.size(), 4U);
    // Entries come in name order with folders and files mixed: "0 link", then "1", then "z.wav". A
    // linked folder's files keep the path through the link. With `music` as depth 0, folder "3" is
    // still read and "4" is not.
    EXPECT_EQ(files.front(), music / "0 link" / "linked.flac");
    EXPECT_EQ(std::ranges::count(files, music / "1" / "2" / "3" / "deep.ogg"), 1);
    EXPECT_EQ(std::ranges::count(files, music / "1" / "2" / "3" / "4" / "too deep.ogg"), 0);
    EXPECT_EQ(files.back(), music / "z.wav");
    for (const auto& file : files) EXPECT_EQ(file.string().find("too deep"), std::string::npos) << file;

    std::vector<std::filesystem::path> none;
    collect_music_files(root / "missing", 0, none);
    EXPECT_TRUE(none.empty());
}

TEST(MusicFiles, ShuffleIsAPermutation) {
    std::vector<std::filesystem::path> files{"a", "b", "c", "d", "e"};
    std::set<std::vector<std::filesystem::path>> orders;
    for (int i = 0; i < 50; ++i) {
        auto shuffled = files;
        shuffle_playlist(shuffled);
        EXPECT_TRUE(std::ranges::is_permutation(shuffled, files));
        orders.insert(shuffled);
    }
    // Five names have 120 orders, so with a fair shuffle 50 equal results in a row are practically
    // impossible.
    EXPECT_GT(orders.size(), 1U);
}

TEST(Decoder, FormatsEncodedByTheTest) {
    TempDir dir;
    testing::write_wav(dir / "tone.wav", 0.5);
    // The encoder helper returns its error as text; an empty string means the file was written.
    ASSERT_EQ(testing::encode_tone(dir / "tone.flac", "flac", 0.5), "");
    ASSERT_EQ(testing::encode_tone(dir / "tone.ogg", "libvorbis", 0.5), "");
    ASSERT_EQ(testing::encode_tone(dir / "tone.m4a", "aac", 0.5), "");
    for (const char* name : {"tone.wav", "tone.flac", "tone.ogg", "tone.m4a"}) {
        SCOPED_TRACE(name);
        auto source = open_music_source(dir / name);
        ASSERT_TRUE(source) << source.error();
        std::vector<float> block(4096 * CHANNELS);
        std::size_t frames = 0;
        float peak = 0;
        // `read` returns frames, not samples, hence the factor CHANNELS below; 0 ends the track.
        while (const std::size_t n = (*source)->read(block)) {
            frames += n;
            for (std::size_t i = 0; i < n * CHANNELS; ++i) peak = std::max(peak, std::fabs(block[i]));
        }
        // The length may be off by 0.02 s either way, because lossy formats can add padding around
        // the sound.
        EXPECT_NEAR(static_cast<double>(frames), 0.5 * SAMPLE_RATE, 0.02 * SAMPLE_RATE);
        EXPECT_GT(peak, 0.3F);
    }
    const auto missing = open_music_source(dir / "missing.mp3");
    ASSERT_FALSE(missing);
    EXPECT_FALSE(missing.error().empty());
}

}  // namespace
}  // namespace velto::sound
