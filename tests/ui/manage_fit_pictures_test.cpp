// Pictures of Manage mode with its editor open on a game, and of the settings dialog on every page with
// the cursor on the page's last row, at the window sizes people use, from the smallest the window
// allows up; written to the picture folder for people to look at.
#include "window_pictures.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

namespace velto::testing {
namespace {

const QSize SIZES[] = {{640, 420}, {1280, 720}, {1366, 768}, {1920, 1080}, {2560, 1440}};

TEST(ManageFitPictures, TheTableWithTheEditorAtEverySize) {
    auto session = PictureSession::start({.games = 300});
    ASSERT_TRUE(session.has_value()) << session.error();
    PictureSession& s = **session;
    ASSERT_TRUE(s.wait_for_library());
    s.select(12);
    ASSERT_TRUE(s.settle_until([&] { return s.state().editor_has_game() && s.state().editor_title_text() != QString(); }));
    s.settle();
    for (const QSize size : SIZES) {
        s.resize(size);
        s.state().set_editor_status(QStringLiteral("A game needs a title."));
        auto saved = s.save(fmt::format("fit-manage-{}x{}", size.width(), size.height()), size);
        ASSERT_TRUE(saved.has_value()) << saved.error();
    }
}

TEST(ManageFitPictures, EverySettingsPageAtItsLastRow) {
    const char* pages[] = {"appearance", "accessibility", "library", "steam", "downloads", "more-art", "sound", "controller", "other-stores"};
    auto session = PictureSession::start({.games = 60});
    ASSERT_TRUE(session.has_value()) << session.error();
    PictureSession& s = **session;
    ASSERT_TRUE(s.wait_for_library());
    s.state().command(ui::WindowCommand::Settings);
    ASSERT_TRUE(s.settle_until([&] { return s.state().settings_open(); }));
    for (const QSize size : SIZES) {
        s.resize(size);
        for (int section = 0; section < 9; ++section) {
            s.state().settings_section_chosen(section);
            ASSERT_TRUE(s.settle_until([&] { return s.state().settings_section() == section; }));
            // The cursor on the last row: the program steps onto it as Down would.
            s.state().key_pressed(QString(QChar(0xF703)));
            for (int row = 0; row < 20; ++row) s.state().key_pressed(QString(QChar(0xF701)));
            s.settle();
            auto saved = s.save(fmt::format("fit-settings-{}-{}x{}", pages[section], size.width(), size.height()), size);
            ASSERT_TRUE(saved.has_value()) << saved.error();
            s.state().key_pressed(QString(QChar(0x1B)));
        }
    }
}

}  // namespace
}  // namespace velto::testing
