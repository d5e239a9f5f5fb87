// GOG's sign-in, owned products and installed games.
#include "stores/gog.hpp"

#include "net/encoding.hpp"
#include "storage/text.hpp"
#include "stores/store_text.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace velto::stores {

namespace {

using nlohmann::json;

// Builds GOG's sign-in address, trades a pasted code or a refresh token for tokens, lists the
// products an account owns and finds installed games on disk. Signing in runs from gog_login_url
// through gog_parse_code to gog_exchange_code; the exchange and the refresh both send through
// send_token_request, which cuts the query out of transport errors. gog_fetch_owned and
// gog_scan_installed both yield StoreGame entries keyed by GOG's id, the first owned with the
// install state unknown, the second installed with ownership left unclaimed, so the two can be
// merged on that key. Nothing is kept between calls.
constexpr std::string_view REJECTED = "GOG didn't accept that. Codes only work once, so sign in again and paste the new address.";
constexpr std::string_view EXPIRED = "Velto's GOG sign-in has expired. Sign in to GOG again under Settings > Other stores.";
// A root counts as depth 0, so info files are found in the root itself and in folders one, two and
// three levels below it.
constexpr int MAX_INFO_DEPTH = 3;

// Used for the sign-in page and again for the code exchange. OAuth expects both to carry the same
// address, so a change here has to reach both.
std::string redirect_address(const GogConfig& config) { return config.embed + "/on_login_success?origin=client"; }

bool is_code_char(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '_';
}

bool is_ascii_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// A non-negative integer written without fraction or exponent that fits in 64 bits.
std::optional<std::uint64_t> whole_number(const json& object, const char* name) {
    if (!object.is_object()) return std::nullopt;
    const auto it = object.find(name);
    if (it == object.end()) return std::nullopt;
    if (it->is_number_unsigned()) return it->get<std::uint64_t>();
    // The JSON parser stores plain non-negative integers as unsigned, so this branch takes signed
    // values of zero or more. Fractions and numbers too large for 64 bits are stored as floating
    // point and give none.
    if (it->is_number_integer() && it->get<std::int64_t>() >= 0) return static_cast<std::uint64_t>(it->get<std::int64_t>());
    return std::nullopt;
}

// `text` with every copy of `address` shortened to the part before its query.
std::string without_query(std::string text, std::string_view address) {
    const std::string_view bare = address.substr(0, address.find('?'));
    // The search resumes behind the shortened copy, so the loop ends even for an address without
    // "?", where the replacement equals the original.
    for (auto at = text.find(address); at != std::string::npos; at = text.find(address, at + bare.size())) {
        text.replace(at, address.size(), bare);
    }
    return text;
}

net::HttpResult send_token_request(net::HttpGet& http, const GogConfig& config, std::string_view grant_type,
                                   std::string_view grant_parameters) {
    if (!sign_in_configured(config)) return std::unexpected(sign_in_not_set_up("GOG"));
    const std::string address = config.auth + "/token?client_id=" + config.client_id + "&client_secret=" +
                                config.client_secret + "&grant_type=" + std::string(grant_type) + "&" +
                                std::string(grant_parameters);
    auto answer = http.http_get(address);
    // A transport error may quote the address it failed on, and this one's query holds the client
    // secret and the code or token.
    if (!answer) return std::unexpected(without_query(answer.error(), address));
    return answer;
}

// Case-sensitive, and a leading dot starts no extension: "Game.app" has "app", while ".app" has
// none.
bool has_extension(const std::filesystem::path& path, std::string_view extension) {
    const std::string name = path.filename().string();
    const auto dot = name.rfind('.');
    return dot != std::string::npos && dot != 0 && std::string_view(name).substr(dot + 1) == extension;
}

bool is_info_file_name(const std::string& name) {
    return name.starts_with("goggame-") && name.ends_with(".info") && storage::is_valid_utf8(name);
}

void walk_folder(const std::filesystem::path& folder, int depth, std::vector<StoreGame>& found) {
    std::error_code ec;
    // A folder that cannot be opened or read further ends its own loop quietly; the entries found
    // so far stay and the rest of the walk goes on.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (is_info_file_name(it->path().filename().string())) {
            if (auto game = gog_read_info_file(it->path())) found.push_back(std::move(*game));
            continue;
        }
        std::error_code type_ec;
        // Links to folders are followed, so the depth limit is also what ends a walk through a
        // link that points back up.
        if (depth < MAX_INFO_DEPTH && std::filesystem::is_directory(it->path(), type_ec)) {
            walk_folder(it->path(), depth + 1, found);
        }
    }
}

}  // namespace

std::string gog_login_url(const GogConfig& config) {
    return config.auth + "/auth?client_id=" + config.client_id + "&redirect_uri=" +
           net::url_encode(redirect_address(config)) + "&response_type=code&layout=client2";
}

std::optional<std::string> gog_parse_code(std::string_view pasted) {
    const std::string_view text = storage::trim_white_space(pasted);
    if (const auto at = text.find("code="); at != std::string_view::npos) {
        std::string_view rest = text.substr(at + 5);
        // The value runs to the next "&", white space or the end: "origin=client&code=abc&x=1"
        // gives "abc". An empty value gives none and doesn't fall through to the bare-code test.
        rest = rest.substr(0, std::ranges::find_if(rest, [](char c) { return c == '&' || is_ascii_space(c); }) - rest.begin());
        if (rest.empty()) return std::nullopt;
        return std::string(rest);
    }
    if (text.size() >= 16 && std::ranges::all_of(text, is_code_char)) return std::string(text);
    return std::nullopt;
}

std::expected<SignInTokens, std::string> gog_token_request(net::HttpGet& http, const GogConfig& config,
                                                           std::string_view grant_type,
                                                           std::string_view grant_parameters) {
    auto answer = send_token_request(http, config, grant_type, grant_parameters);
    if (!answer) return std::unexpected(answer.error());
    return read_token_answer(*answer, "GOG", REJECTED);
}

std::expected<SignInTokens, std::string> gog_exchange_code(net::HttpGet& http, const GogConfig& config,
                                                           std::string_view code) {
    return gog_token_request(http, config, "authorization_code",
                             "code=" + net::url_encode(code) + "&redirect_uri=" + net::url_encode(redirect_address(config)));
}

std::expected<SignInTokens, std::string> gog_refresh_token(net::HttpGet& http, const GogConfig& config,
                                                           std::string_view refresh_token) {
    // Only an answer can say that the sign-in expired; without a network it may still be good.
    auto answer = send_token_request(http, config, "refresh_token", "refresh_token=" + net::url_encode(refresh_token));
    if (!answer) return std::unexpected(answer.error());
    auto tokens = read_token_answer(*answer, "GOG", REJECTED);
    // REJECTED talks about a pasted code, which a refresh doesn't have, so its text is replaced
    // here.
    if (!tokens) return std::unexpected(std::string(EXPIRED));
    return tokens;
}

std::expected<std::vector<StoreGame>, std::string> gog_fetch_owned(net::HttpGet& http, const GogConfig& config,
                                                                   std::string_view access_token) {
    std::vector<StoreGame> games;
    for (std::uint64_t page = 1;; ++page) {
        auto answer = http.http_get_bearer(
            config.embed + "/account/getFilteredProducts?mediaType=1&page=" + std::to_string(page), access_token);
        if (!answer) return std::unexpected(answer.error());
        if (answer->status != 200) return std::unexpected(store_status_error("GOG", answer->status));
        json body;
        try {
            body = json::parse(answer->body);
        } catch (const json::parse_error& error) {
            return std::unexpected(std::string(error.what()));  // names the line and column
        }
        if (const auto products = body.is_object() ? body.find("products") : body.end();
            body.is_object() && products != body.end() && products->is_array()) {
            for (const json& product : *products) {
                const auto id = whole_number(product, "id");
                const std::string* title = json_string_member(product, "title");
                // A product without a usable id or title is skipped without failing the page,
                // since the id becomes the key and the title the name.
                if (!id || title == nullptr) continue;
                std::optional<std::string> cover;
                if (const std::string* image = json_string_member(product, "image"); image != nullptr && !image->empty()) {
                    // The image value gets a scheme in front and a size suffix with the extension
                    // behind, so it is expected to carry neither.
                    cover = "https:" + *image + "_392.jpg";
                }
                // The fields are filled by position, so this must follow the order in StoreGame.
                // The install state, program and folder stay empty because the account listing
                // knows nothing about this computer.
                games.push_back(StoreGame{"GOG", std::to_string(*id), std::string(storage::trim_white_space(*title)), true,
                                          std::nullopt, std::nullopt, std::nullopt, std::move(cover)});
            }
        }
        // A missing or malformed "totalPages" counts as 1, so the listing ends after the current
        // page. The total is read anew from each page.
        const std::uint64_t total = whole_number(body, "totalPages").value_or(1);
        if (page >= total) return games;
        // Checked after the return above, so a listing of exactly GOG_MAX_PAGES pages still
        // succeeds; one page more is an error.
        if (page == GOG_MAX_PAGES) {
            return std::unexpected("GOG listed more than " + std::to_string(GOG_MAX_PAGES) +
                                   " pages of games, so Velto stopped reading them.");
        }
    }
}

std::vector<StoreGame> gog_scan_installed(const std::vector<std::filesystem::path>& roots) {
    std::vector<StoreGame> found;
    for (const auto& root : roots) walk_folder(root, 0, found);
    // The sort puts equal ids side by side, which unique needs, and its stability keeps the copy
    // from the earliest root in front, the one that unique keeps.
    std::ranges::stable_sort(found, {}, &StoreGame::source_key);
    const auto repeats = std::ranges::unique(found, {}, &StoreGame::source_key);
    found.erase(repeats.begin(), repeats.end());
    return found;
}

std::optional<StoreGame> gog_read_info_file(const std::filesystem::path& path) {
    auto text = read_text_file(path);
    if (!text) return std::nullopt;
    // With exceptions turned off, broken JSON gives a discarded value instead of throwing.
    const json info = json::parse(*text, nullptr, false);
    const std::string* game_id = json_string_member(info, "gameId");
    const std::string* name = json_string_member(info, "name");
    if (game_id == nullptr || name == nullptr) return std::nullopt;

    std::filesystem::path folder = path.parent_path();
    // Climbs from the info file to the nearest enclosing "app" folder, so
    // "X.app/Contents/Resources/goggame-1.info" gives "X.app". Without one, the file's own folder
    // stays. The climb ends at the file system root or when a relative path runs out.
    for (std::filesystem::path up = folder; !up.empty() && up.has_filename(); up = up.parent_path()) {
        if (has_extension(up, "app")) {
            folder = up;
            break;
        }
    }
    std::optional<std::string> program;
    const json* primary = nullptr;
    if (const auto tasks = info.find("playTasks"); tasks != info.end() && tasks->is_array()) {
        // Takes the first task whose "isPrimary" is a real true. The pointer kept from it leads
        // into `info`, which must outlive its use below.
        const auto it = std::ranges::find_if(*tasks, [](const json& task) {
            const auto flag = task.is_object() ? task.find("isPrimary") : task.end();
            return task.is_object() && flag != task.end() && flag->is_boolean() && flag->get<bool>();
        });
        if (it != tasks->end()) primary = &*it;
    }
    if (const std::string* relative = primary != nullptr ? json_string_member(*primary, "path") : nullptr) {
        std::string forward = *relative;
        // Task paths may use Windows separators: "bin\game.exe" becomes "bin/game.exe" below the
        // game's folder.
        std::ranges::replace(forward, '\\', '/');
        program = (folder / forward).string();
    } else if (has_extension(folder, "app")) {
        // A bundle can be started as a whole, so it stands in when no primary task names a path.
        // Otherwise the program stays empty.
        program = folder.string();
    }
    // Not marked as owned, because files on disk say nothing about the account.
    return StoreGame{"GOG", *game_id, std::string(storage::trim_white_space(*name)), false, true, std::move(program),
                     folder.string(), std::nullopt};
}

}  // namespace velto::stores
