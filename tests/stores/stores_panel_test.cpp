// The store jobs end to end: loopback stores through the real client, an in-memory credential
// store, a real library file and a temporary Wine prefix for the installed games.
#include "stores/stores_panel.hpp"

#include "logging/logging.hpp"
#include "loopback.hpp"
#include "platform/keychain.hpp"
#include "storage/library.hpp"
#include "stores/epic.hpp"
#include "stores/gog.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>

namespace velto::stores {
namespace {

using nlohmann::json;
using platform::KeychainEntry;
using testing::HttpTestRequest;
using testing::HttpTestResponse;

constexpr const char* EPIC_CODE = "EpicCode0123456789abcdefABCDEF99";
constexpr const char* GOG_CODE = "GogCode-0123456789_abcdef";

// Both stores on one server: tokens that name the call, one owned game each.
class StoresPanelTest : public ::testing::Test {
protected:
    testing::TempDir dir;
    testing::EnvGuard keychain_on{"VELTO_NO_KEYCHAIN", nullptr};
    // Nothing creates this folder, so the installed scan starts out with no drives and doesn't
    // read the Wine prefix of whoever runs the tests.
    testing::EnvGuard no_wine{"WINEPREFIX", (dir / "no-wine").string().c_str()};
    std::shared_ptr<platform::MemoryCredentialStore> keys = std::make_shared<platform::MemoryCredentialStore>();
    test::Loopback loop;
    // Set by a test while the server's handler reads it, hence atomic.
    std::atomic<bool> gog_down = false;
    // Declared last and so destroyed first: its handler uses this fixture, and the server must be
    // gone before the members it reads.
    std::unique_ptr<testing::HttpTestServer> server;

    StoresPanelTest() {
        platform::install_default_credential_store(keys);
        server = std::make_unique<testing::HttpTestServer>([this](const HttpTestRequest& r) { return answer(r); });
    }
    // The default store is shared by the whole process, so it is taken out again to keep one
    // test's tokens from the next.
    ~StoresPanelTest() override { platform::install_default_credential_store(nullptr); }

    // Both stores share one address, so the path alone tells which store and which step is being
    // asked for. Anything else gets a 404.
    HttpTestResponse answer(const HttpTestRequest& r) {
        const std::string path = r.path();
        if (path == "/account/api/oauth/token") {
            return HttpTestResponse::text(200, R"({"access_token":"epic-access-1","refresh_token":"epic-refresh-2"})");
        }
        if (path == "/library/api/public/items") {
            return HttpTestResponse::text(200, R"({"records":[{"namespace":"ns","catalogItemId":"id1","appName":"App"}]})");
        }
        if (path.starts_with("/catalog/")) {
            // The key "id1" has to match the catalogItemId of the library answer above, which is
            // how the owned item gets its title and cover.
            return HttpTestResponse::text(200, R"({"id1":{"title":"Shared Game","keyImages":[{"type":"DieselGameBox","url":")" +
                                                   url("/covers/epic.jpg") + R"("}]}})");
        }
        if (path == "/token") {
            // Only the token step fails, so GOG breaks before any of its games are read while Epic
            // goes on working.
            if (gog_down) return HttpTestResponse::text(503, "");
            return HttpTestResponse::text(200, R"({"access_token":"gog-access-3","refresh_token":"gog-refresh-4"})");
        }
        if (path == "/account/getFilteredProducts") {
            // Product 7 differs from Epic's "Shared Game" in case and by a space at the end, and
            // must still be joined to it. Product 8 exists only here, and its picture address
            // comes without a scheme.
            return HttpTestResponse::text(200, R"({"totalPages":1,"products":[{"id":7,"title":"shared game ","image":""},)"
                                               R"({"id":8,"title":"Only GOG","image":"//img/8"}]})");
        }
        return HttpTestResponse::text(404, "");
    }

    std::string url(const std::string& path) const { return server->url(path); }

    // The ids and secrets come from the shared loopback configuration, and each address is then
    // pointed at this fixture's server. No cover function is set, so a test that wants covers has
    // to add one.
    StoreJobInput input() const {
        StoreJobInput in{dir / "library.db", dir.path(), loop.config(), {}};
        const std::string base = server->url();
        in.config.epic.web = in.config.epic.account = in.config.epic.library = in.config.epic.catalog = base;
        in.config.gog.auth = in.config.gog.embed = base;
        return in;
    }

    // A new connection each time, so it counts what the job committed to the file.
    std::int64_t count(const std::string& sql) {
        auto conn = storage::open_library_db(dir / "library.db");
        return conn->query_value<std::int64_t>(sql).value().value();
    }
    std::optional<std::string> stored(KeychainEntry entry) { return platform::keychain_get(entry).value(); }
};

TEST_F(StoresPanelTest, SignInKeepsTheRefreshTokenAndImportsTheOwnedGames) {
    const StoreJobResult epic = store_sign_in(loop.client(), input(), Store::Epic, EPIC_CODE);
    // The fields are the line to show, whether games were imported and whether something failed.
    EXPECT_EQ(epic, (StoreJobResult{"Epic: 1 new, 0 joined to games you already had from another store, 0 updated.", true, false}));
    EXPECT_EQ(stored(KeychainEntry::EpicSignIn), "epic-refresh-2");

    const StoreJobResult gog = store_sign_in(loop.client(), input(), Store::Gog, GOG_CODE);
    // GOG owns two games: the shared one joins Epic's and the other is new. That makes two games
    // in the library from three owned copies.
    EXPECT_EQ(gog.line, "GOG: 1 new, 1 joined to games you already had from another store, 0 updated.");
    EXPECT_EQ(stored(KeychainEntry::GogSignIn), "gog-refresh-4");
    EXPECT_EQ(count("SELECT count(*) FROM games"), 2);
}

TEST_F(StoresPanelTest, AFailedExchangeKeepsNothing) {
    StoreJobInput in = input();
    // Nothing listens on this port, so the exchange of the code fails at the connection, before
    // there is a token to keep or a game to import.
    in.config.gog.auth = "http://127.0.0.1:" + std::to_string(testing::unused_loopback_port());
    const StoreJobResult result = store_sign_in(loop.client(), in, Store::Gog, GOG_CODE);
    EXPECT_TRUE(result.failed);
    EXPECT_FALSE(result.imported);
    EXPECT_EQ(keys->size(), 0u);
}

TEST_F(StoresPanelTest, UpdateRefreshesEachStoredSignIn) {
    // Having no sign-in at all is a hint and not a failure.
    EXPECT_EQ(store_update(loop.client(), input()),
              (StoreJobResult{"Sign in to Epic or GOG first, using the buttons above.", false, false}));
    EXPECT_EQ(count("SELECT count(*) FROM games"), 0);

    ASSERT_TRUE(platform::keychain_set(KeychainEntry::EpicSignIn, "old-epic"));
    ASSERT_TRUE(platform::keychain_set(KeychainEntry::GogSignIn, "old-gog"));
    const StoreJobResult both = store_update(loop.client(), input());
    EXPECT_EQ(both.line,
              "Epic: 1 new, 0 joined to games you already had from another store, 0 updated. "
              "GOG: 1 new, 1 joined to games you already had from another store, 0 updated.");
    // The stores hand out a new refresh token with each exchange, and the new one has to replace
    // the one that was used.
    EXPECT_EQ(stored(KeychainEntry::EpicSignIn), "epic-refresh-2");
    EXPECT_EQ(stored(KeychainEntry::GogSignIn), "gog-refresh-4");
}

TEST_F(StoresPanelTest, AnUpdateThatFailsOnGogStillReportsEpicsGames) {
    ASSERT_TRUE(platform::keychain_set(KeychainEntry::EpicSignIn, "old-epic"));
    ASSERT_TRUE(platform::keychain_set(KeychainEntry::GogSignIn, "old-gog"));
    gog_down = true;
    const StoreJobResult result = store_update(loop.client(), input());
    // Imported and failed are both true: Epic's games are in, and the line goes on with what went
    // wrong at GOG.
    EXPECT_EQ(result, (StoreJobResult{"Epic: 1 new, 0 joined to games you already had from another store, 0 updated. "
                                      "Velto's GOG sign-in has expired. Sign in to GOG again under Settings > Other stores.",
                                      true, true}));
    // The old token stays after the failed exchange, so it is still there for a later update.
    EXPECT_EQ(stored(KeychainEntry::GogSignIn), "old-gog");
    EXPECT_EQ(count("SELECT count(*) FROM games"), 1);
}

TEST_F(StoresPanelTest, AKeychainFailureEndsTheUpdate) {
    // With the credential store failing, the job can't know which stores are signed in, so it ends
    // with that error as its whole line.
    keys->fail_with("the keyring is locked");
    EXPECT_EQ(store_update(loop.client(), input()), (StoreJobResult{"the keyring is locked", false, true}));
}

TEST_F(StoresPanelTest, SigningOutForgetsBothAndCountsAMissingOneAsSignedOut) {
    // Only GOG is signed in here. Epic's missing entry must not turn the sign-out into an error.
    ASSERT_TRUE(platform::keychain_set(KeychainEntry::GogSignIn, "old-gog"));
    EXPECT_EQ(store_sign_out(), (StoreJobResult{"Signed out of Epic and GOG. Their games stay in your library.", false, false}));
    EXPECT_EQ(keys->size(), 0u);
    keys->fail_with("no keyring");
    EXPECT_EQ(store_sign_out(), (StoreJobResult{"Couldn't sign out: no keyring", false, true}));
}

TEST_F(StoresPanelTest, CoversAreFetchedForNewGamesAndAFailureIsOnlyLogged) {
    std::vector<std::string> asked;
    StoreJobInput in = input();
    // Stands where the real download would be: it notes what it was asked for and then fails, so
    // the test can check both the request and how the job takes the failure.
    in.fetch_cover = [&](net::HttpGet&, const std::filesystem::path& data_dir, storage::Connection&, std::int64_t game_id,
                         const std::string& art_key, bool is_gog, const std::string& address)
        -> std::expected<void, std::string> {
        EXPECT_EQ(data_dir, dir.path());
        asked.push_back(std::to_string(game_id) + " " + art_key + " " + (is_gog ? "gog " : "") + address);
        return std::unexpected("the picture server is down");
    };
    testing::EnvGuard warnings("VELTO_LOG", "warn");
    logging::init_from_environment();
    ::testing::internal::CaptureStderr();
    const StoreJobResult result = store_sign_in(loop.client(), in, Store::Gog, GOG_CODE);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(result.failed) << result.line;
    // Only one request is made, because product 7 has no picture. Game 2 is product 8, the second
    // one added, and its "//img/8" has become a full https address with a size ending.
    EXPECT_EQ(asked, std::vector<std::string>{"2 gog/8 gog https://img/8_392.jpg"});
    EXPECT_NE(log.find("couldn't save art for Only GOG: the picture server is down"), std::string::npos) << log;
}

TEST_F(StoresPanelTest, NoTokenCodeOrSecretReachesALogLineOrAResult) {
    // The most detailed level, so that the search below covers as much of the log output as
    // possible.
    testing::EnvGuard verbose("VELTO_LOG", "trace");
    logging::init_from_environment();
    std::vector<std::string> lines;
    ::testing::internal::CaptureStderr();
    lines.push_back(store_sign_in(loop.client(), input(), Store::Epic, EPIC_CODE).line);
    lines.push_back(store_sign_in(loop.client(), input(), Store::Gog, GOG_CODE).line);
    lines.push_back(store_update(loop.client(), input()).line);
    // From here on the exchanges fail, since error texts are a likely place for a request's
    // details to slip through.
    gog_down = true;
    lines.push_back(store_update(loop.client(), input()).line);
    StoreJobInput offline = input();
    offline.config.gog.auth = offline.config.epic.account =
        "http://127.0.0.1:" + std::to_string(testing::unused_loopback_port());
    lines.push_back(store_sign_in(loop.client(), offline, Store::Gog, GOG_CODE).line);
    lines.push_back(store_sign_in(loop.client(), offline, Store::Epic, EPIC_CODE).line);
    lines.push_back(store_update(loop.client(), offline).line);
    // The captured log goes in last, as lines[7], so the same search covers it and the seven
    // results.
    lines.push_back(::testing::internal::GetCapturedStderr());
    for (const std::string& line : lines) {
        SCOPED_TRACE(line);
        for (const char* secret : {EPIC_CODE, GOG_CODE, test::EPIC_SECRET, test::GOG_SECRET, "epic-access-1", "epic-refresh-2",
                                   "gog-access-3", "gog-refresh-4", "old-epic", "old-gog"}) {
            EXPECT_EQ(line.find(secret), std::string::npos) << secret;
        }
    }
    // lines[4] is the GOG sign-in with nobody listening. This makes sure that the text of a failed
    // request was among the lines searched.
    EXPECT_NE(lines[4].find("error sending request for url"), std::string::npos) << lines[4];
}

void write_file(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

TEST_F(StoresPanelTest, TheInstalledScanReadsEveryStoreFromTheDrives) {
    // The fixture's prefix doesn't exist, so the first scan finds no drives. That gives a plain
    // notice and no failure.
    EXPECT_EQ(installed_games_scan(input()),
              (StoreJobResult{"Didn't find any installed Epic, GOG or Xbox games on this computer.", false, false}));
    EXPECT_EQ(count("SELECT count(*) FROM games"), 0);

    const auto prefix = dir / "wine";
    // A second guard on the variable the fixture already set. It holds for the rest of this test,
    // and then the fixture's value returns.
    testing::EnvGuard wine("WINEPREFIX", prefix.string().c_str());
    // Wine keeps its drives under dosdevices, usually as links. Plain folders with the drive names
    // are enough for the scan.
    const auto c = prefix / "dosdevices" / "c:";
    const auto d = prefix / "dosdevices" / "d:";
    write_file(c / "ProgramData/Epic/EpicGamesLauncher/Data/Manifests/x.item",
               R"({"CatalogNamespace":"ns","CatalogItemId":"id1","AppName":"App","DisplayName":"Shared Game"})");
    write_file(d / "GOG Games/Only GOG/goggame-8.info", R"({"gameId":"8","name":"Only GOG"})");
    write_file(c / "Program Files (x86)/GOG Galaxy/Games/Shared/goggame-7.info", R"({"gameId":"7","name":"Shared Game"})");
    // The roots come drive by drive, c: before d:, with both usual GOG folders for each, whether
    // or not they exist.
    EXPECT_EQ(gog_install_roots(), (std::vector<std::filesystem::path>{c / "GOG Games", c / "Program Files (x86)/GOG Galaxy/Games",
                                                                        d / "GOG Games", d / "Program Files (x86)/GOG Galaxy/Games"}));
    // Three installed copies make two games: Shared Game is found for both Epic and GOG and is
    // joined, while Only GOG stands alone. Each copy keeps its own launch target, hence the three
    // below.
    EXPECT_EQ(installed_games_scan(input()).line,
              "Installed games: 2 new, 1 joined to games you already had from another store, 0 updated.");
    EXPECT_EQ(count("SELECT count(*) FROM launch_targets WHERE install_state = 'installed'"), 3);
}

TEST(StoreRows, SignInPagesNeedTheClientAndPastedCodesAreJudged) {
    // The Loopback is gone after this line, which is fine: the configuration is a value, and the
    // pages are only built, not fetched.
    StoreConfig config = test::Loopback().config();
    EXPECT_EQ(sign_in_page(Store::Epic, config), (SignInPage{epic_login_url(config.epic), std::string(EPIC_SIGN_IN_STEPS)}));
    EXPECT_EQ(sign_in_page(Store::Gog, config).address, gog_login_url(config.gog));
    // Epic loses its id and GOG its secret, to show that either one missing is enough to turn
    // sign-in off.
    config.epic.client_id.clear();
    config.gog.client_secret.clear();
    EXPECT_EQ(sign_in_page(Store::Epic, config), (SignInPage{std::nullopt, "Epic sign-in is not set up in this build."}));
    EXPECT_EQ(sign_in_page(Store::Gog, config), (SignInPage{std::nullopt, "GOG sign-in is not set up in this build."}));

    // The person may paste the whole JSON answer, and the code is taken out of it.
    EXPECT_EQ(read_pasted_code(Store::Epic, R"({"authorizationCode":"abc"})"), (PastedCode{"abc", std::string(SIGNING_IN)}));
    EXPECT_EQ(read_pasted_code(Store::Epic, "short").status,
              "That doesn't look like Epic's code. It's a long run of letters and numbers after \"authorizationCode\".");
    // The right site but no code in the address, so it is refused with a hint about what to look
    // for.
    EXPECT_EQ(read_pasted_code(Store::Gog, "https://embed.gog.com/on_login_success?origin=client"),
              (PastedCode{std::nullopt, "That doesn't look like GOG's address. It should contain \"code=\"."}));
}

TEST(StoreArtKey, KeepsLettersAndDigits) {
    EXPECT_EQ(store_art_key("GOG", "1207658924"), "gog/1207658924");
    // Each character that isn't a letter or digit becomes one underscore, so the colons and the
    // space can't end up in the key. The store's name is put in lower case, and the item's own
    // letters keep theirs.
    EXPECT_EQ(store_art_key("Epic", "ns:id 1:App"), "epic/ns_id_1_App");
}

}  // namespace
}  // namespace velto::stores
