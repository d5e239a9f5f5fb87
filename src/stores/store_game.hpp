// What the Epic, GOG and Xbox imports hand to the store import writer, and what it returns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velto::stores {

/// One store copy of a game, from an account's library or from a scan of installed games.
struct StoreGame {
    std::string source;      ///< "Epic", "GOG" or "Xbox": the name of its row in `sources`
    std::string source_key;  ///< the store's own key of the copy
    std::string title;       ///< trimmed by the importer
    bool owned = false;      ///< from the account's library (never from a scan alone)
    std::optional<bool> installed;  ///< none when the importer cannot tell
    std::optional<std::string> program;
    std::optional<std::string> folder;
    std::optional<std::string> cover_url;

    friend bool operator==(const StoreGame&, const StoreGame&) = default;
};

/// What one committed store import did; the three counts add up to the number of entries.
struct StoreImportResult {
    std::size_t new_games = 0;  ///< game rows created
    std::size_t joined = 0;     ///< new copies attached to a "PC" game found by its sort title
    std::size_t updated = 0;    ///< copies that existed already
    /// (game id, cover address) for each new copy with a cover whose game has no picture file yet.
    std::vector<std::pair<std::int64_t, std::string>> covers;

    friend bool operator==(const StoreImportResult&, const StoreImportResult&) = default;
};

/// The tokens of one Epic or GOG sign-in. Only the refresh token is ever kept (in the credential
/// store); the access token lives for one job.
struct SignInTokens {
    std::string access_token;
    std::string refresh_token;
};

}  // namespace velto::stores
