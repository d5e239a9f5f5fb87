// The details screen's news line.
#include "screens/details/details_news.hpp"

#include "net/http_client.hpp"
#include "ui/jobs.hpp"
#include "ui/text_formats.hpp"
#include "ui/ui_state.hpp"

#include <fmt/format.h>

namespace velto::screens {

// Reads a game's newest Steam announcement in a job and shows it as one line of text.
// start_news_job hands the job only the app id, and the result comes back through with_ui_state to
// news_loaded with the game it was asked for. A failed read and an empty list both end as an empty
// line, so no error text reaches the screen.
std::string news_line_text(const std::vector<steam::NewsItem>& items) {
    if (items.empty()) return {};
    const steam::NewsItem& item = items.front();
    // Steam gives 0 for an item without a date; that place stays empty.
    const std::string date = item.date != 0 ? ui::format_date(item.date, false) : std::string();
    return fmt::format("Latest news, {}: {}. {}", date, item.title, item.text);
}

void start_news_job(UiState&, std::int64_t game_id, std::uint32_t steam_app) {
    ui::start_job(
        [steam_app]() -> std::expected<std::vector<steam::NewsItem>, std::string> {
            auto http = net::build_http_client();
            if (!http) return std::unexpected(http.error());
            // One item is enough, since news_line_text uses just the front of the list.
            auto news = steam::steam_news(**http, steam_app, 1);
            if (!news) return std::unexpected(news.error().text());
            return std::move(*news);
        },
        [game_id](std::expected<std::vector<steam::NewsItem>, std::string> result) {
            ui::with_ui_state([&](UiState& s) { news_loaded(s, game_id, std::move(result)); });
        });
}

void news_loaded(UiState& state, std::int64_t game_id, std::expected<std::vector<steam::NewsItem>, std::string> result) {
    if (state.overlay.tag != ui::OverlayKind::Details || state.overlay.payload != game_id) return;
    ui::MainWindow* window = state.window.upgrade();
    if (!window) return;
    window->state().set_details_news(QString::fromStdString(result ? news_line_text(*result) : std::string()));
}

}  // namespace velto::screens
