// Pictures of the main view in both modes at the preferred and the smallest window size, on a library of
// 300 games, and of the About panel over it; written to the picture folder for people to look at.
#include "window_pictures.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

namespace velto::testing {
namespace {

TEST(MainViewPictures, BothModesAtBothSizes) {
    for (const bool play : {false, true}) {
        auto session = PictureSession::start({.games = 300, .play = play});
        ASSERT_TRUE(session.has_value()) << session.error();
        ASSERT_TRUE((*session)->wait_for_library());
        for (const QSize size : {QSize(1280, 720), QSize(640, 420)}) {
            (*session)->resize(size);
            auto saved = (*session)->save(fmt::format("main-{}-{}x{}", play ? "play" : "manage", size.width(), size.height()), size);
            ASSERT_TRUE(saved.has_value()) << saved.error();
        }
        if (!play) {
            (*session)->resize({1280, 720});
            (*session)->state().set_panel_open(true);
            (*session)->settle();
            auto saved = (*session)->save("main-manage-1280x720-about");
            ASSERT_TRUE(saved.has_value()) << saved.error();
        }
    }
}

}  // namespace
}  // namespace velto::testing
