// Pictures of the settings' Steam page before and after a check, and of the Wishlist, Friends and Stats
// panels, over the running program; written to the picture folder for people to look at.
#include "window_pictures.hpp"

#include "screens/menus/menu_overlay.hpp"
#include "screens/screen_entries.hpp"
#include "ui/ui_state.hpp"

#include <QImage>
#include <gtest/gtest.h>

#include <fmt/format.h>

namespace velto::testing {
namespace {

void with_ui(const std::function<void(ui::UiState&)>& use) { ASSERT_TRUE(ui::with_ui_state(use)); }

/// Whether the open panel has its answer: while it asks, it shows one line that ends in "…".
bool panel_answered() {
    bool answered = false;
    ui::with_ui_state([&](ui::UiState& state) {
        const auto& rows = state.menu.rows;
        const auto* asking = rows.size() == 1 ? std::get_if<ui::menus::row::Info>(&rows.front()) : nullptr;
        answered = asking == nullptr || !asking->label.ends_with("…");
    });
    return answered;
}

TEST(SteamPictures, TheSteamPageBeforeAndAfterACheckAndThePanels) {
    auto session = PictureSession::start({.games = 60, .play = false});
    ASSERT_TRUE(session.has_value()) << session.error();
    PictureSession& s = **session;
    ASSERT_TRUE(s.wait_for_library());
    s.state().command(ui::WindowCommand::Settings);
    ASSERT_TRUE(s.settle_until([&] { return s.state().settings_open(); }));
    s.state().settings_section_chosen(3);
    s.settle();
    ASSERT_TRUE(s.save("steam-page-before").has_value());
    // What a check that found games leaves on the page.
    s.state().set_steam_profile_field_text(QStringLiteral("https://steamcommunity.com/id/robin"));
    s.state().set_steam_key_stored(true);
    s.state().set_steam_check_label(QStringLiteral("Import 1,234 games"));
    s.state().set_steam_status_text(QStringLiteral("Found 1,234 games you own on Steam. 56 installed on this computer. "
                                                   "Ready to import 1,234 games. Their art needs about 698 MB."));
    s.state().set_settings_in_section(true);
    s.state().set_settings_row(4);
    s.settle();
    ASSERT_TRUE(s.save("steam-page-after").has_value());
    s.state().command(ui::WindowCommand::Close);
    s.settle();
    // The panels open from the main menu (its entries 2, 3 and 4); with no key they show why.
    for (const auto& [entry, name] : {std::pair{2, "wishlist"}, std::pair{3, "friends"}, std::pair{4, "stats"}}) {
        with_ui([entry](ui::UiState& state) { screens::choose_main_menu_entry(state, static_cast<std::uint8_t>(entry)); });
        ASSERT_TRUE(s.settle_until([&] { return s.state().menu_open(); }));
        ASSERT_TRUE(s.settle_until(panel_answered)) << name;
        s.settle();
        auto saved = s.save(fmt::format("steam-panel-{}", name));
        ASSERT_TRUE(saved.has_value()) << saved.error();
        s.state().command(ui::WindowCommand::Close);
        s.settle();
    }
}

}  // namespace
}  // namespace velto::testing
