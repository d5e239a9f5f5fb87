// The kill tests' writes, drawn from fixed numbers so that both processes know them.
#include "faults/kill_jobs.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>

namespace velto::faults {

// Derives import entries, editor values and store copies by plain arithmetic on app ids, save
// numbers and batch numbers, with no clock or random source. Two processes that pass the same
// numbers therefore get the same writes, and a checker can work out what a writer wrote. The Steam
// entries also read the library, so they agree only if both sides find the same Steam copies in
// it.
storage::Result<std::vector<steam::SteamImportEntry>> steam_entries(storage::Connection& conn, int apps) {
    auto stmt = conn.prepare(
        "SELECT CAST(lt.source_key AS INTEGER) FROM launch_targets lt JOIN sources s ON s.id = lt.source_id"
        " WHERE s.name = 'Steam' ORDER BY lt.id LIMIT ?");
    if (!stmt) return std::unexpected(stmt.error());
    // Halving rounds down: 5 apps ask for 2 known copies, and the second loop fills the list up
    // with 3 new ones, or more if the library holds fewer.
    if (auto bound = stmt->bind(1, apps / 2); !bound) return std::unexpected(bound.error());
    auto known = storage::collect_rows<std::uint32_t>(*stmt, [](const storage::Statement& row) {
        return row.get<std::uint32_t>(0);
    });
    if (!known) return std::unexpected(known.error());

    std::vector<steam::SteamImportEntry> entries;
    for (const std::uint32_t id : *known) {
        // Play time lands between 100000 and 100976 minutes; the kill test recognises a written
        // known copy by it, so it must stay above any generated play time.
        entries.push_back({id, "", 100000 + id % 977, 1'800'000'000, true, steam::SteamInstall::Installed});
    }
    for (std::uint32_t id = FIRST_NEW_APP; entries.size() < static_cast<std::size_t>(apps); id += 10) {
        entries.push_back({id, new_app_title(id), id % 600, std::nullopt, true,
                           id % 3 == 0 ? steam::SteamInstall::Installed : steam::SteamInstall::NotInstalled});
    }
    // The writer cuts chunks from this order and the test checks the same chunks, so both need one
    // order.
    std::ranges::stable_sort(entries, {}, &steam::SteamImportEntry::app_id);
    return entries;
}

std::string new_app_title(std::uint32_t app_id) { return fmt::format("Killed Import {}", app_id); }

storage::GameEdits edits_for(std::int64_t seq) {
    storage::GameEdits edits;
    edits.title = fmt::format("Saved Game {}", seq);
    edits.release_year = 1990 + seq % 30;
    edits.developer = fmt::format("Studio {}", seq % 17);
    edits.tags = seq % 2 == 0 ? "RPG, Indie" : "Action";
    // Long enough that a save spans more than one page.
    edits.description = fmt::format("Save {}. {}", seq, std::string(static_cast<std::size_t>(2000 + seq % 3000), 'x'));
    edits.favorite = seq % 3 == 0;
    edits.status = seq % 2 == 0 ? "beaten" : "playing";
    edits.stars = 1 + seq % 5;
    edits.notes = fmt::format("save {}", seq);
    return edits;
}

// With 2000 games the divisor is 501, so save 1 goes to game 488 and save 502 overwrites it. The
// added 1 keeps the divisor above zero for fewer than 4 games.
std::int64_t game_for(std::int64_t seq, std::int64_t games) {
    // A fixed scatter over the games, with repeats, so later saves overwrite earlier ones.
    return 1 + static_cast<std::int64_t>((static_cast<std::uint64_t>(seq) * 2654435761u) % static_cast<std::uint64_t>(games / 4 + 1));
}

std::vector<stores::StoreGame> store_batch(int batch, int size) {
    constexpr const char* SOURCES[] = {"Epic", "GOG", "Xbox"};
    std::vector<stores::StoreGame> games;
    for (int i = 0; i < size; ++i) {
        const int n = batch * size + i;
        stores::StoreGame game;
        game.source = SOURCES[n % 3];
        game.source_key = fmt::format("kill-{}-{}", batch, i);
        // Copies 100 and 101 both become "Store Kill 50" but come from GOG and Xbox. An even size
        // keeps such a pair within one batch.
        game.title = fmt::format("Store Kill {}", n / 2);
        game.owned = true;
        game.installed = n % 4 == 0;
        if (n % 4 == 0) game.folder = fmt::format("/games/kill/{}", n);
        games.push_back(std::move(game));
    }
    return games;
}

std::int64_t seq_of_title(const std::string& title) {
    constexpr std::string_view PREFIX = "Saved Game ";
    if (!title.starts_with(PREFIX)) return 0;
    std::int64_t seq = 0;
    const char* first = title.data() + PREFIX.size();
    const auto [end, error] = std::from_chars(first, title.data() + title.size(), seq);
    // The digits must reach the end of the title: "Saved Game 12b", a missing number and an
    // overflowing one all give 0.
    return error == std::errc() && end == title.data() + title.size() ? seq : 0;
}

}  // namespace velto::faults
