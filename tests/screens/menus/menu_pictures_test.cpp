// Pictures of the menu overlay in Play and Manage mode at 1920 x 1080 and 1280 x 720: the main menu,
// a game's menu and the Filters menu, over a library of 300 games.
#include "window_pictures.hpp"

#include "screens/menus/menu_choose.hpp"
#include "screens/library/library_view.hpp"
#include "screens/menus/menu_overlay.hpp"
#include "screens/screen_entries.hpp"
#include "ui/ui_state.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

namespace velto::testing {
namespace {

void with_state(const std::function<void(ui::UiState&)>& use) { ASSERT_TRUE(ui::with_ui_state(use)); }

TEST(MenuPictures, MainGameAndFiltersMenus) {
    for (const bool play : {true, false}) {
        auto session = PictureSession::start({.games = 300, .play = play, .size = {1920, 1080}});
        ASSERT_TRUE(session.has_value()) << session.error();
        PictureSession& run = **session;
        ASSERT_TRUE(run.wait_for_library());
        for (const QSize size : {QSize(1920, 1080), QSize(1280, 720)}) {
            run.resize(size);
            const auto save = [&](const char* menu) {
                auto saved = run.save(fmt::format("menu-{}-{}-{}x{}", menu, play ? "play" : "manage", size.width(), size.height()), size);
                ASSERT_TRUE(saved.has_value()) << saved.error();
            };
            with_state([](ui::UiState& s) { screens::open_main_menu(s); });
            save("main");
            with_state([](ui::UiState& s) {
                screens::close_overlay(s);
                s.selection = 3;
                screens::request_game_menu(s, 3);
            });
            ASSERT_TRUE(run.settle_until([&] { return run.state().menu_open(); }));
            with_state([](ui::UiState& s) {
                s.menu.selected = 2;
                screens::refresh_menu_overlay(s);
            });
            save("game");
            with_state([](ui::UiState& s) {
                screens::close_overlay(s);
                screens::open_filters_menu(s);
                s.menu.selected = 6;
                screens::choose_menu_row(s, 6, true);  // the 1970s, so a rule shows its arrows
            });
            save("filters");
            // The rule goes again, so the next pictures show the whole library.
            with_state([](ui::UiState& s) {
                screens::close_overlay(s);
                s.library_query.rules = {};
                screens::request_library_query(s);
            });
            ASSERT_TRUE(run.settle_until([&] {
                std::uint64_t games = 0;
                ui::with_ui_state([&](ui::UiState& s) { games = s.game_count; });
                return games > 3;
            }));
        }
    }
}

}  // namespace
}  // namespace velto::testing
