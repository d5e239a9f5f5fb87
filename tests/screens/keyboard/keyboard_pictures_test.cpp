// Pictures of the on-screen keyboard over Play mode, on a generated library, for people to look at: a
// search being typed, and a Steam Web API key being typed (shown as dots).
#include "window_pictures.hpp"

#include "screens/screen_entries.hpp"
#include "ui/ui_state.hpp"

#include <gtest/gtest.h>

namespace velto::testing {
namespace {

TEST(KeyboardPictures, SearchAndSecretKeyOverPlayMode) {
    auto started = PictureSession::start({.games = 300, .play = true, .size = {1920, 1080}});
    ASSERT_TRUE(started.has_value()) << started.error();
    PictureSession& session = **started;
    ASSERT_TRUE(session.wait_for_library());
    auto key = [&](const char* text) { return session.state().key_pressed(QString::fromUtf8(text)); };

    // "/" is Search; in Play mode it opens the keyboard, and typing narrows the library behind it.
    ASSERT_TRUE(key("/"));
    ASSERT_TRUE(session.state().keyboard_open());
    for (const char* text : {"h", "a", "r"}) key(text);
    for (const char* move : {"\xef\x9c\x81", "\xef\x9c\x81", "\xef\x9c\x83"}) key(move);  // Down, Down, Right
    session.settle();
    EXPECT_EQ(session.state().search_text(), QStringLiteral("har"));
    auto saved = session.save("keyboard-play-search-1920x1080");
    ASSERT_TRUE(saved.has_value()) << saved.error();

    ASSERT_TRUE(key("\x1b"));
    ui::with_ui_state([](ui::UiState& state) {
        screens::open_text_entry(state, screens::TextEntryPurpose::EditField{screens::TextEntryPurpose::Field::SettingsKey, 1},
                                 "");
    });
    for (const char* text : {"0", "f", "3", "a", "9", "c", "2", "e"}) key(text);
    session.settle();
    EXPECT_EQ(session.state().keyboard_title(), QStringLiteral("Steam Web API key"));
    EXPECT_EQ(session.state().search_text(), QString(8, u'•'));
    saved = session.save("keyboard-play-steam-key-1920x1080");
    ASSERT_TRUE(saved.has_value()) << saved.error();
}

}  // namespace
}  // namespace velto::testing
