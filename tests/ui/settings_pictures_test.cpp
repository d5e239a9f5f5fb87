// Pictures of the settings dialog on its Appearance page in both modes at the two sizes people use
// most, opened as a person opens it; written to the picture folder for people to look at.
#include "window_pictures.hpp"

#include <QImage>
#include <QQuickWindow>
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
            const std::string name = fmt::format("settings-{}-{}x{}", play ? "play" : "manage", size.width(), size.height());
            SCOPED_TRACE(name);
            auto saved = (*session)->save(name);
            ASSERT_TRUE(saved.has_value()) << saved.error();
            const QImage picture(QString::fromStdString(saved->string()));
            EXPECT_EQ(picture.size(), size * (*session)->window().quick_window().devicePixelRatio());
        }
        // The cursor inside the section, on the Jewel case tile.
        (*session)->state().settings_row_activated(5);
        (*session)->settle();
        auto saved = (*session)->save(fmt::format("settings-{}-1280x720-jewel", play ? "play" : "manage"));
        ASSERT_TRUE(saved.has_value()) << saved.error();
    }
}

}  // namespace
}  // namespace velto::testing
