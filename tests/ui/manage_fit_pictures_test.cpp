// Pictures of Manage mode with its editor open on a game, at the top of its form and at its last
// field, and of the settings dialog on every page with the cursor on the page's last row, at the
// window sizes people use, from the smallest the window allows up (in Play mode too), and at
// 3840 × 2160 with a scale factor of 2; written to the picture folder for people to look at.
#include "window_pictures.hpp"

#include <QQuickItem>
#include <QQuickWindow>
#include <gtest/gtest.h>

#include <fmt/format.h>

namespace velto::testing {
namespace {

const QSize SIZES[] = {{640, 420}, {1280, 720}, {1366, 768}, {1920, 1080}, {2560, 1440}};

/// The picture's own size, in the window's device pixels, which names it: the scaled run does not
/// overwrite the 1920 × 1080 pictures.
std::string drawn_size(PictureSession& s, QSize size) {
    const QSize drawn = size * s.window().quick_window().devicePixelRatio();
    return fmt::format("{}x{}", drawn.width(), drawn.height());
}

::testing::AssertionResult saved(PictureSession& s, const std::string& name, QSize size) {
    auto written = s.save(name, size);
    if (written) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << written.error();
}

/// Opens the editor on a game of the table.
::testing::AssertionResult open_editor(PictureSession& s) {
    s.select(12);
    if (!s.settle_until([&] { return s.state().editor_has_game() && s.state().editor_title_text() != QString(); }))
        return ::testing::AssertionFailure() << "the editor shows no game";
    s.settle();
    return ::testing::AssertionSuccess();
}

/// The table and the editor at `size`: the form at its top, the title field in use and a status line
/// under the buttons, and the form scrolled to its last field, the Favorite tick, which has the focus.
void editor_pictures(PictureSession& s, QSize size) {
    const std::string at = drawn_size(s, size);
    s.resize(size);
    s.state().set_editor_status(QStringLiteral("A game needs a title."));
    // The title field has the keys, as Enter gives them to it, and the form shows its top.
    s.window().find_item("editorTitleField")->forceActiveFocus(Qt::TabFocusReason);
    EXPECT_TRUE(saved(s, "fit-manage-" + at, size));
    QQuickWindow& window = s.window().quick_window();
    s.window().find_item("editorFavoriteBox")->forceActiveFocus(Qt::TabFocusReason);
    EXPECT_EQ(window.activeFocusItem()->objectName().toStdString(), "editorFavoriteBox");
    EXPECT_TRUE(saved(s, "fit-manage-editor-end-" + at, size));
    s.window().find_item("gameGridList")->forceActiveFocus();
    s.settle();
}

/// The settings dialog at `size` on every page, the cursor on the page's last row; named with `mode`
/// when it is given.
void settings_pictures(PictureSession& s, QSize size, const std::string& mode = {}) {
    const char* pages[] = {"appearance", "accessibility", "library", "steam", "downloads", "more-art", "sound", "controller", "other-stores"};
    const std::string at = drawn_size(s, size);
    s.resize(size);
    for (int section = 0; section < 9; ++section) {
        s.state().settings_section_chosen(section);
        ASSERT_TRUE(s.settle_until([&] { return s.state().settings_section() == section; }));
        // The cursor on the last row: the program steps onto it as Down would.
        s.state().key_pressed(QString(QChar(0xF703)));
        for (int row = 0; row < 20; ++row) s.state().key_pressed(QString(QChar(0xF701)));
        s.settle();
        EXPECT_TRUE(saved(s, fmt::format("fit-settings-{}{}-{}", mode, pages[section], at), size));
        s.state().key_pressed(QString(QChar(0x1B)));
    }
}

TEST(ManageFitPictures, TheTableWithTheEditorAtEverySize) {
    auto session = PictureSession::start({.games = 300});
    ASSERT_TRUE(session.has_value()) << session.error();
    PictureSession& s = **session;
    ASSERT_TRUE(s.wait_for_library());
    ASSERT_TRUE(open_editor(s));
    for (const QSize size : SIZES) editor_pictures(s, size);
}

TEST(ManageFitPictures, EverySettingsPageAtItsLastRow) {
    auto session = PictureSession::start({.games = 60});
    ASSERT_TRUE(session.has_value()) << session.error();
    PictureSession& s = **session;
    ASSERT_TRUE(s.wait_for_library());
    s.state().command(ui::WindowCommand::Settings);
    ASSERT_TRUE(s.settle_until([&] { return s.state().settings_open(); }));
    for (const QSize size : SIZES) settings_pictures(s, size);
}

// Play mode's larger text and inset, from the smallest window to the largest people use most.
TEST(ManageFitPictures, EverySettingsPageInPlayMode) {
    auto session = PictureSession::start({.games = 60, .play = true});
    ASSERT_TRUE(session.has_value()) << session.error();
    PictureSession& s = **session;
    ASSERT_TRUE(s.wait_for_library());
    s.state().command(ui::WindowCommand::Settings);
    ASSERT_TRUE(s.settle_until([&] { return s.state().settings_open(); }));
    for (const QSize size : {QSize(640, 420), QSize(1280, 720), QSize(1920, 1080)}) settings_pictures(s, size, "play-");
}

// Runs in its own process with QT_SCALE_FACTOR=2 (see CMakeLists.txt): a 4K screen shows the window
// as 1920 × 1080 logical pixels, drawn at twice the density.
TEST(ManageFitPictures, At3840x2160WithAScaleFactorOf2) {
    // In the suite's own run it has no factor to run with; its own process must draw at twice the size.
    if (qEnvironmentVariable("QT_SCALE_FACTOR") != QLatin1String("2")) GTEST_SKIP() << "runs with QT_SCALE_FACTOR=2";
    auto session = PictureSession::start({.games = 300});
    ASSERT_TRUE(session.has_value()) << session.error();
    PictureSession& s = **session;
    ASSERT_EQ(s.window().quick_window().devicePixelRatio(), 2);
    ASSERT_TRUE(s.wait_for_library());
    ASSERT_TRUE(open_editor(s));
    editor_pictures(s, {1920, 1080});
    s.state().command(ui::WindowCommand::Settings);
    ASSERT_TRUE(s.settle_until([&] { return s.state().settings_open(); }));
    settings_pictures(s, {1920, 1080});
    EXPECT_EQ(s.window().quick_window().width(), 1920);
}

}  // namespace
}  // namespace velto::testing
