// Pictures of the found-programs checklist (Play mode, three window sizes, the focus in the middle
// and on the Add button) and of the Other stores page in both modes, over a library of 300 games.
#include "window_pictures.hpp"

#include "screens/found_programs/found_programs.hpp"
#include "screens/screen_entries.hpp"
#include "screens/settings/other_stores.hpp"
#include "screens/settings/settings_nav.hpp"
#include "ui/ui_state.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

namespace velto::testing {
namespace {

// Each test starts a session over a generated library, waits for it to load, then alternates
// between changing the UI state through with_state and saving the window under a name. The only
// checks are that each step succeeds; what a picture shows is not compared with anything. A failed
// assertion inside with_state returns from that helper alone, so the test body goes on.
void with_state(const std::function<void(ui::UiState&)>& use) { ASSERT_TRUE(ui::with_ui_state(use)); }

// Takes the six names in turn and appends the round, i / 6 + 1, so titles stay distinct: entry 0
// is "Hollow Lantern 1", entry 6 "Hollow Lantern 2" and entry 24 "Hollow Lantern 5". The folder
// carries the numbered title, the file only the bare name.
std::vector<stores::FoundProgram> found(int count) {
    const char* names[] = {"Hollow Lantern", "Tidewater", "setup helper", "Cinder Road", "Paper Moons", "Glass Orchard"};
    std::vector<stores::FoundProgram> all;
    for (int i = 0; i < count; ++i) {
        const std::string title = fmt::format("{} {}", names[i % 6], i / 6 + 1);
        all.push_back({title, fmt::format("/home/sam/Games/{}/{}.exe", title, names[i % 6])});
    }
    return all;
}

TEST(StorePictures, FoundProgramsChecklist) {
    auto session = PictureSession::start({.games = 300, .play = true, .size = {1920, 1080}});
    ASSERT_TRUE(session.has_value()) << session.error();
    PictureSession& run = **session;
    ASSERT_TRUE(run.wait_for_library());
    // All three sizes share one session, so each pass has to leave no overlay behind for the next.
    for (const QSize size : {QSize(1920, 1080), QSize(1280, 720), QSize(800, 600)}) {
        run.resize(size);
        with_state([](ui::UiState& s) {
            screens::open_found_programs(s, found(25));
            // Of 25 rows, numbered 0 to 24, row 12 is the middle one.
            for (int i = 0; i < 12; ++i) screens::found_programs_action(s, input::Action::Down);
            // One toggled row lies under the focus and the other two rows below it, so the picture
            // has both.
            screens::toggle_found_program(s, 12);
            screens::toggle_found_program(s, 14);
        });
        auto saved = run.save(fmt::format("found-programs-{}x{}", size.width(), size.height()), size);
        ASSERT_TRUE(saved.has_value()) << saved.error();
        with_state([](ui::UiState& s) {
            // Together with the twelve steps above this makes 25, one more than the last row's
            // index, which is where the Add button comes.
            for (int i = 0; i < 13; ++i) screens::found_programs_action(s, input::Action::Down);
        });
        saved = run.save(fmt::format("found-programs-add-{}x{}", size.width(), size.height()), size);
        ASSERT_TRUE(saved.has_value()) << saved.error();
        with_state([](ui::UiState& s) { screens::close_overlay(s); });
    }
}

TEST(StorePictures, OtherStoresPage) {
    // The mode is fixed when a session starts, so each mode gets a session of its own.
    for (const bool play : {true, false}) {
        auto session = PictureSession::start({.games = 300, .play = play, .size = {1920, 1080}});
        ASSERT_TRUE(session.has_value()) << session.error();
        PictureSession& run = **session;
        ASSERT_TRUE(run.wait_for_library());
        with_state([](ui::UiState& s) {
            screens::open_settings_at(s, "Other stores");
            s.settings_in_section = true;
            s.settings_row = 2;
            screens::sync_settings_view(s);
            screens::set_stores_status(s, "Epic: 12 new, 3 joined to games you already had from another store, 0 updated.");
        });
        // Mode and size are both part of the name; otherwise the four pictures would overwrite one
        // another.
        auto saved = run.save(fmt::format("other-stores-{}-1920x1080", play ? "play" : "manage"), QSize(1920, 1080));
        ASSERT_TRUE(saved.has_value()) << saved.error();
        run.resize(QSize(1280, 720));
        with_state([](ui::UiState& s) {
            s.settings_row = 1;
            screens::sync_settings_view(s);
        });
        saved = run.save(fmt::format("other-stores-{}-1280x720", play ? "play" : "manage"), QSize(1280, 720));
        ASSERT_TRUE(saved.has_value()) << saved.error();
    }
}

}  // namespace
}  // namespace velto::testing
