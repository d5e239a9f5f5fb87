// Pictures of the settings dialog, opened as a person opens it: its Appearance page in both modes at
// the two sizes people use most, and the Accessibility, Library, Sound and Controller pages in both
// modes at 1920x1080; written to the picture folder for people to look at.
#include "window_pictures.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

namespace velto::testing {
namespace {

TEST(SettingsPictures, AppearanceInBothModesAtBothSizes) {
    for (const bool play : {false, true}) {
        auto session = PictureSession::start({.games = 60, .play = play});
        ASSERT_TRUE(session.has_value()) << session.error();
        ASSERT_TRUE((*session)->wait_for_library());
        (*session)->state().command(ui::WindowCommand::Settings);
        ASSERT_TRUE((*session)->settle_until([&] { return (*session)->state().settings_open(); }));
        for (const QSize size : {QSize(1920, 1080), QSize(1280, 720)}) {
            (*session)->resize(size);
            auto saved = (*session)->save(fmt::format("settings-{}-{}x{}", play ? "play" : "manage", size.width(), size.height()), size);
            ASSERT_TRUE(saved.has_value()) << saved.error();
        }
        // The cursor inside the section, on the Jewel case tile.
        (*session)->state().settings_row_activated(5);
        (*session)->settle();
        auto saved = (*session)->save(fmt::format("settings-{}-1280x720-jewel", play ? "play" : "manage"));
        ASSERT_TRUE(saved.has_value()) << saved.error();
    }
}

// Each page as the program fills it, once with the cursor on the tabs and once on one of its rows.
TEST(SettingsPictures, AccessibilityLibrarySoundAndControllerPages) {
    const std::pair<int, const char*> pages[] = {{1, "accessibility"}, {2, "library"}, {6, "sound"}, {7, "controller"}};
    for (const bool play : {false, true}) {
        auto session = PictureSession::start({.games = 60, .play = play, .size = QSize(1920, 1080)});
        ASSERT_TRUE(session.has_value()) << session.error();
        ASSERT_TRUE((*session)->wait_for_library());
        (*session)->state().command(ui::WindowCommand::Settings);
        ASSERT_TRUE((*session)->settle_until([&] { return (*session)->state().settings_open(); }));
        for (const auto& [section, page] : pages) {
            (*session)->state().settings_section_chosen(section);
            ASSERT_TRUE((*session)->settle_until([&] { return (*session)->state().settings_section() == section; }));
            if (section == 7) {
                ASSERT_TRUE((*session)->settle_until([&] { return (*session)->state().controller_rows()->rows().size() == 14; }));
            }
            const std::string name = fmt::format("settings-{}-{}-1920x1080", page, play ? "play" : "manage");
            auto saved = (*session)->save(name, QSize(1920, 1080));
            ASSERT_TRUE(saved.has_value()) << saved.error();
            // The cursor inside the section, on its second row where it has one.
            (*session)->state().set_settings_in_section(true);
            (*session)->state().set_settings_row(section == 1 ? 0 : 1);
            if (section == 2) (*session)->state().set_add_games_status(QStringLiteral("Added 1 game. Find it under the Local store."));
            (*session)->settle();
            saved = (*session)->save(name + "-row");
            ASSERT_TRUE(saved.has_value()) << saved.error();
            (*session)->state().set_settings_in_section(false);
        }
    }
}

}  // namespace
}  // namespace velto::testing
