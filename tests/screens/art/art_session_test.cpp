// The art pages and the cover picker in the running program, against one loopback Steam picture
// server and SteamGridDB for the whole binary (the program reads their addresses once): a download
// started from the Downloads page, followed, stopped and started again, with every saved picture
// kept and shown in the grid and the Play home row; the cover picker's search, previews and save;
// and pictures of both pages during a run and of the picker, for people to look at.
#include "window_pictures.hpp"

#include "platform/credential_store.hpp"
#include "platform/keychain.hpp"
#include "screens/art/art_menu.hpp"
#include "screens/art/cover_picker.hpp"
#include "storage/library.hpp"
#include "support/http_test_server.hpp"
#include "support/picture_bytes.hpp"
#include "support/temp_dir.hpp"
#include "ui/ui_state.hpp"

#include <QImage>
#include <QQuickItem>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <atomic>
#include <regex>
#include <set>
#include <thread>

namespace velto::screens {
namespace {

using namespace std::chrono_literals;
using velto::testing::HttpTestRequest;
using velto::testing::HttpTestResponse;
using velto::testing::HttpTestServer;
using velto::testing::PictureSession;
using velto::testing::filled_picture_bytes;

// The grid route below answers this id, like any other except EMPTY_APP, with five covers.
// EMPTY_APP gets a 404, which the picker reports as having no other covers.
constexpr std::uint32_t PICKER_APP = 4242;
constexpr std::uint32_t EMPTY_APP = 4343;
// The server takes any key. The picker test checks it afterwards, in the authorization header of
// the recorded requests.
constexpr const char* KEY = "0123456789abcdefABCDEF";

// How long each cover takes to arrive, so that a stop lands while the run goes on.
std::atomic<int> cover_delay_ms{0};

// Both statics are set up on the first call and last until the process ends, so every test shares
// one server and one request list. Tests that look at requests therefore note the list's length
// first or filter by path. The handler calls server() again for its own address, which works
// because the address is published only after loopback has been built.
HttpTestServer& server() {
    static HttpTestServer loopback([](const HttpTestRequest& request) {
        static const std::regex cover(R"(/pictures/store_item_assets/steam/apps/([0-9]+)/library_600x900_2x\.jpg)");
        static const std::regex grid(R"(/grid/api/v2/grids/steam/([0-9]+))");
        static const std::regex thumb(R"(/thumbs/([0-9]+)\.png)");
        static const std::regex full(R"(/full/([0-9]+)\.jpg)");
        const std::string path = request.path();
        std::smatch found;
        // An empty item list is a valid answer that adds nothing, so the covers come from the
        // plain library_600x900_2x.jpg addresses matched below.
        if (path == "/IStoreBrowseService/GetItems/v1/")
            return HttpTestResponse::text(200, R"({"response":{"store_items":[]}})");
        if (std::regex_match(path, found, cover)) {
            // The delay is read anew for each request, so a test can change it between two runs
            // without restarting the server.
            std::this_thread::sleep_for(std::chrono::milliseconds(cover_delay_ms.load()));
            const int app = std::stoi(found[1]);
            // The colour follows from the app id, so neighbouring tiles can be told apart in the
            // saved pictures: app 10 gives 370 % 360 = hue 10, app 11 gives 407 % 360 = hue 47.
            return HttpTestResponse::text(200, filled_picture_bytes(60, 90, QColor::fromHsv((app * 37) % 360, 160, 210), "JPG"));
        }
        if (std::regex_match(path, found, grid)) {
            if (found[1] == std::to_string(EMPTY_APP)) return HttpTestResponse::text(404, R"({"success":false})");
            // Five covers; the previews of the second and the fourth are missing.
            std::string data;
            // The number n is both the id and the file name of the preview and the full picture,
            // so a later request for /full/3.jpg shows which candidate was taken. The comma goes
            // before each entry but the first, which keeps the list valid JSON.
            for (int n = 1; n <= 5; ++n)
                data += fmt::format(R"({}{{"id":{},"url":"{}","thumb":"{}"}})", n > 1 ? "," : "", n,
                                    server().url(fmt::format("/full/{}.jpg", n)), server().url(fmt::format("/thumbs/{}.png", n)));
            return HttpTestResponse::text(200, R"({"success":true,"data":[)" + data + "]}");
        }
        if (std::regex_match(path, found, thumb)) {
            const int n = std::stoi(found[1]);
            // Without these two previews the picker offers covers 1, 3 and 5, so a position in the
            // strip and a cover's number differ: index 1 is cover 3.
            if (n == 2 || n == 4) return HttpTestResponse::text(404, "");
            return HttpTestResponse::text(200, filled_picture_bytes(600, 900, QColor::fromHsv(n * 60, 200, 220), "PNG"));
        }
        if (std::regex_match(path, found, full)) return HttpTestResponse::text(200, filled_picture_bytes(600, 900, Qt::darkMagenta, "JPG"));
        return HttpTestResponse::text(404, "");
    });
    // A static initialiser runs once, after loopback exists and has an address to give. The
    // variables must be set before the first session starts, because the program does not read
    // them again.
    static const bool pointed = [] {
        setenv("VELTO_STEAM_API_BASE", loopback.url().c_str(), 1);
        setenv("VELTO_STEAM_PICTURE_BASE", loopback.url("/pictures").c_str(), 1);
        setenv("VELTO_STEAMGRIDDB_BASE", loopback.url("/grid").c_str(), 1);
        return true;
    }();
    (void)pointed;
    return loopback;
}

// The generated library without any picture and with its store information read, so a run fetches
// covers only.
std::expected<void, std::string> without_art(const std::filesystem::path& data) {
    auto conn = storage::open_library_db(data / storage::LIBRARY_FILE_NAME);
    if (!conn) return std::unexpected(conn.error().message);
    // The rows are deleted whole, not just emptied of their paths: a row without a path records a
    // search that found nothing, and such a game would not count as still to fetch.
    if (auto done = conn->execute_batch("DELETE FROM media_assets; UPDATE games SET info_fetched_at = 1700000000;"); !done)
        return std::unexpected(done.error().message);
    return {};
}

// Reads a value out of the program's state and returns it as a copy, so nothing refers to the
// state after with_ui_state has returned. T must be default constructible, and callers name it
// because a lambda does not let it be deduced from the std::function parameter.
template <class T>
T from_state(const std::function<T(ui::UiState&)>& read) {
    T value{};
    ui::with_ui_state([&](ui::UiState& s) { value = read(s); });
    return value;
}

// Counts from the database through a connection of its own, independent of what the window claims.
// Rows without a path are misses and are left out. A library that cannot be opened gives -1, which
// no real count can equal, so the comparisons in the test fail instead of passing by chance.
std::int64_t saved_covers(PictureSession&, const std::filesystem::path& library) {
    auto conn = storage::open_library_read_only(library);
    return conn ? conn->query_value<std::int64_t>("SELECT count(*) FROM media_assets WHERE kind = 'cover' AND path IS NOT NULL")
                      .value()
                      .value_or(-1)
                : -1;
}

// Base for tests that run the whole program on a generated library. Keys go to an in-memory store,
// made afresh for each test, so no test touches the computer's keychain or sees another test's
// key.
class ArtSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Called for its side effect: the picture and API addresses have to be in the environment
        // before start() brings up the program.
        server();
        platform::install_default_credential_store(keys);
    }
    void TearDown() override { platform::install_default_credential_store(nullptr); }

    // Returns null once a failure to start has been recorded, so callers must check the pointer.
    // EXPECT is used because ASSERT returns without a value and cannot be used in a function that
    // returns one.
    std::unique_ptr<PictureSession> start(bool play) {
        auto session = PictureSession::start({.games = 60, .play = play, .size = QSize(1280, 720), .prepare = without_art});
        EXPECT_TRUE(session.has_value()) << (session ? "" : session.error());
        if (!session) return nullptr;
        EXPECT_TRUE((*session)->wait_for_library());
        // Stays empty until a session has started; saved_covers and the direct database checks
        // depend on it.
        library = from_state<std::filesystem::path>([](ui::UiState& s) { return s.data_dir / storage::LIBRARY_FILE_NAME; });
        return std::move(*session);
    }
    // A picture that cannot be saved fails the test but does not end it, so the behaviour checks
    // after it still run.
    void save(PictureSession& session, const std::string& name) {
        auto saved = session.save(name);
        EXPECT_TRUE(saved.has_value()) << (saved ? "" : saved.error());
    }

    velto::testing::EnvGuard keychain_on{"VELTO_NO_KEYCHAIN", nullptr};
    std::shared_ptr<platform::MemoryCredentialStore> keys = std::make_shared<platform::MemoryCredentialStore>();
    std::filesystem::path library;
};

TEST_F(ArtSessionTest, ADownloadStartedStoppedAndStartedAgainKeepsEveryPicture) {
    auto session = start(true);
    ASSERT_TRUE(session);
    ui::MainWindowState& props = session->state();
    props.command(ui::WindowCommand::Settings);
    ASSERT_TRUE(session->settle_until([&] { return props.settings_open(); }));
    // Section 4 is the Downloads page and 5 is More art. On the Downloads page rows 0 to 4 are the
    // kinds (covers, banners, backgrounds, logos, screenshots) and row 5 is the button.
    props.settings_section_chosen(4);
    // Covers only: banners, backgrounds, logos and screenshots unticked from the page.
    for (int row : {1, 2, 3}) props.settings_row_activated(row);
    // A row press toggles, so pressing this one without looking would tick screenshots if they
    // were off.
    if (props.art_kind_ticks()->rows()[4].ticked) props.settings_row_activated(4);
    // The label names a number only once the count is in; until then it reads "Check again".
    // Pressing row 5 before that would recount instead of download.
    ASSERT_TRUE(session->settle_until([&] { return props.downloads_button_label().startsWith(QStringLiteral("Download ")); }));
    const std::string label = props.downloads_button_label().toStdString();
    // Index 0 holds the covers, the one kind still ticked, so this number alone must make up the
    // button's label. With 60 games it stays below 1,000, where the label would gain a thousands
    // separator that the plain format lacks.
    const std::uint64_t wanted = from_state<std::uint64_t>([](ui::UiState& s) { return (*s.art_counts)[0]; });
    // The stop must leave some covers unfetched for the second run, which a library with only a
    // few to fetch could not promise.
    ASSERT_GT(wanted, 6u);
    EXPECT_EQ(label, fmt::format("Download {} files", wanted));

    // Set before the start, so that even the first cover is slow and the pictures of both pages
    // show a run under way.
    cover_delay_ms = 500;
    props.settings_row_activated(5);
    // This text appears once the total is known; before that the status only says that art is
    // being looked up.
    ASSERT_TRUE(session->settle_until([&] { return props.steam_status_text().startsWith(QStringLiteral("Downloading art: ")); }));
    EXPECT_EQ(props.downloads_button_label().toStdString(), "Stop downloading");
    save(*session, "art-downloads-running-play-1280x720");
    props.settings_section_chosen(5);
    session->settle();
    save(*session, "art-more-art-running-play-1280x720");
    // Back to Downloads, because row numbers belong to the open section and the stop below presses
    // row 5 of this page.
    props.settings_section_chosen(4);
    // Waits for at least one saved cover, so the stop has something to keep. With no run going the
    // count reads as 0 and the wait goes on.
    ASSERT_TRUE(session->settle_until([&] {
        return from_state<std::uint64_t>([](ui::UiState& s) {
                   const auto* run = running_art(s);
                   return run ? run->saved.load() : 0;
               }) > 0;
    }));

    // Stopped: the run ends after the downloads already running, with what it saved kept.
    props.settings_row_activated(5);
    EXPECT_EQ(props.steam_status_text().toStdString(), "Stopping after the downloads already running…");
    // The label changes back only when the run has really ended, not when the stop is asked for.
    // Downloads already running are finished first, hence the longer limit.
    ASSERT_TRUE(session->settle_until([&] { return props.art_button_label() == QStringLiteral("Find missing art"); }, 30s));
    const std::int64_t after_stop = saved_covers(*session, library);
    EXPECT_GT(after_stop, 0);
    EXPECT_LT(after_stop, static_cast<std::int64_t>(wanted));
    // The message counts the pictures of this run and the query counts covers in the library. They
    // agree because the library began without pictures and only covers were ticked.
    EXPECT_EQ(props.steam_status_text().toStdString(),
              fmt::format("Stopped. {} pictures saved. Check again later to finish.", after_stop));
    // A stopped run stays pending, so it can be taken up again; the clean end further down clears
    // the flag.
    EXPECT_TRUE(from_state<bool>([](ui::UiState& s) { return s.app_settings.steam_art_pending; }));
    // Taken after the run has ended, so no request of the first run can land behind this index and
    // be counted for the second.
    std::size_t requests_after_stop = server().requests().size();

    // Started again: only what is left is fetched, and the run ends on its own.
    cover_delay_ms = 0;
    ASSERT_TRUE(session->settle_until([&] { return props.downloads_button_label().startsWith(QStringLiteral("Download ")); }));
    // The end of a run starts a new count, which must leave out what was saved: with 50 wanted and
    // 12 saved, the button offers 38 files.
    EXPECT_EQ(props.downloads_button_label().toStdString(), fmt::format("Download {} files", wanted - after_stop));
    props.settings_row_activated(5);
    ASSERT_TRUE(session->settle_until([&] { return props.steam_status_text().startsWith(QStringLiteral("Done: ")); }, 30s));
    EXPECT_EQ(saved_covers(*session, library), static_cast<std::int64_t>(wanted));
    EXPECT_FALSE(from_state<bool>([](ui::UiState& s) { return s.app_settings.steam_art_pending; }));
    std::set<std::string> asked;
    const auto all = server().requests();
    for (std::size_t i = requests_after_stop; i < all.size(); ++i)
        if (all[i].path().ends_with("library_600x900_2x.jpg")) {
            // insert reports false for a path already in the set, so a cover fetched twice in this
            // run fails here. Together with the size check below, each missing cover was asked for
            // exactly once.
            EXPECT_TRUE(asked.insert(all[i].path()).second) << all[i].path();
        }
    EXPECT_EQ(asked.size(), wanted - static_cast<std::uint64_t>(after_stop));
    ASSERT_TRUE(session->settle_until([&] { return props.downloads_button_label() == QStringLiteral("Check again"); }));

    // Every saved cover is on disk and shows in the grid.
    props.command(ui::WindowCommand::Close);
    ASSERT_TRUE(session->settle_until([&] { return !props.settings_open(); }));
    auto conn = storage::open_library_read_only(library);
    ASSERT_TRUE(conn);
    std::set<std::int64_t> covered;
    auto rows = conn->prepare("SELECT game_id, path, thumb_path FROM media_assets WHERE kind = 'cover' AND path IS NOT NULL");
    ASSERT_TRUE(rows);
    const std::filesystem::path data = library.parent_path();
    // A failed step ends the loop just as the last row does.
    while (rows->step().value_or(false)) {
        covered.insert(rows->get<std::int64_t>(0).value());
        EXPECT_TRUE(std::filesystem::exists(data / rows->get<std::string>(1).value()));
        EXPECT_TRUE(std::filesystem::exists(data / rows->get<std::string>(2).value()));
    }
    ASSERT_TRUE(session->settle_until([&] {
        return from_state<bool>([&](ui::UiState& s) {
            std::uint64_t shown = 0;
            // The range counts grid rows, so it is multiplied by the columns to get tile indexes:
            // with 6 columns, rows 0 to 3 (end excluded) are tiles 0 to 17. The game count caps
            // it, because the last row may be partly filled.
            for (std::uint64_t i = s.range_first * s.columns; i < std::min(s.game_count, s.range_end * s.columns); ++i) {
                const auto row = ui::grid_model::grid_model_cached_row(*s.grid_model, i);
                if (!row || !covered.contains(row->id)) continue;
                // One covered game still drawn without its cover means the grid has not caught up,
                // so the wait goes on. Requiring shown > 0 keeps a range without covered games
                // from passing.
                if (!ui::grid_model::grid_model_tile_at(*s.grid_model, i).has_cover) return false;
                ++shown;
            }
            return shown > 0;
        });
    }));
    // The Play home row shows the covers of its games too.
    ASSERT_TRUE(session->settle_until([&] {
        return from_state<bool>([&](ui::UiState& s) {
            const auto& tiles = session->state().recent_games()->rows();
            bool shown = false;
            // The games and their tiles are matched by index. Both lengths bound the loop, so it
            // stays inside the shorter list if the two differ while the row is read again.
            for (std::size_t i = 0; i < s.recent_games.size() && i < static_cast<std::size_t>(tiles.size()); ++i) {
                if (!covered.contains(s.recent_games[i].id)) continue;
                if (!tiles[i].has_cover) return false;
                shown = true;
            }
            return shown;
        });
    }));
    save(*session, "art-grid-after-download-play-1280x720");
}

// Starts a session for each test and opens the picker over the details of the first game in the
// grid. The app id is passed separately from the game, so a test chooses the server's answer
// through it whatever the game is.
class CoverPickerSessionTest : public ArtSessionTest {
protected:
    void SetUp() override {
        ArtSessionTest::SetUp();
        // The base SetUp has to come first, since the session needs the server's addresses and the
        // credential store in place.
        session = start(true);
        ASSERT_TRUE(session);
        game = from_state<std::int64_t>([](ui::UiState& s) {
            return ui::grid_model::grid_model_cached_row(*s.grid_model, 0).value().id;
        });
    }
    void open_picker(std::uint32_t app) {
        ui::with_ui_state([&](ui::UiState& s) {
            // The details overlay is set first because the picker returns to it, both on Back and
            // after a successful save; the tests check for exactly this overlay.
            s.overlay = {ui::OverlayKind::Details, game};
            open_cover_picker(s, game, app);
        });
    }
    std::string status() { return session->state().cover_picker_status().toStdString(); }

    std::unique_ptr<PictureSession> session;
    std::int64_t game = 0;
};

// The fixture's store starts empty. The searching text still comes first, and the message about
// the key replaces it once the search has ended.
TEST_F(CoverPickerSessionTest, WithoutAKeyThePickerSaysWhereToAddOne) {
    open_picker(PICKER_APP);
    EXPECT_EQ(status(), "Looking for covers…");
    EXPECT_TRUE(session->state().cover_picker_open());
    ASSERT_TRUE(session->settle_until([&] { return status() != "Looking for covers…"; }));
    EXPECT_EQ(status(), NO_STEAMGRIDDB_KEY_TEXT);
    EXPECT_EQ(session->state().cover_choices()->count(), 0);
}

TEST_F(CoverPickerSessionTest, ThreeOfFiveCoversAreOfferedAndTheSecondSavesTheThird) {
    ASSERT_TRUE(platform::keychain_set(platform::KeychainEntry::SteamGridDbApiKey, KEY));
    open_picker(EMPTY_APP);
    ASSERT_TRUE(session->settle_until([&] { return status() == NO_OTHER_COVERS_TEXT; }));

    open_picker(PICKER_APP);
    ASSERT_TRUE(session->settle_until([&] { return session->state().cover_choices()->count() == 3; }));
    EXPECT_EQ(status(), "3 covers from SteamGridDB. Left and right to look, A to use one, B to keep yours.");
    // The server sends previews of 600 by 900; the picker holds them at a third of that size.
    EXPECT_EQ(session->state().cover_choices()->rows()[0].image.size(), QSize(200, 300));
    // The search asked with the key as a bearer token, and never put it in the address.
    for (const HttpTestRequest& request : server().requests()) {
        // The target is searched, not just the path, so a key in the query string would be found
        // too.
        EXPECT_EQ(request.target.find(KEY), std::string::npos);
        if (request.path() == fmt::format("/grid/api/v2/grids/steam/{}", PICKER_APP)) {
            EXPECT_EQ(request.header("authorization"), std::string("Bearer ") + KEY);
        }
    }
    ui::with_ui_state([](ui::UiState& s) { cover_picker_action(s, input::Action::Right); });
    EXPECT_EQ(session->state().cover_index(), 1);
    save(*session, "art-cover-picker-play-1280x720");
    session->resize(QSize(1920, 1080));
    save(*session, "art-cover-picker-play-1920x1080");

    // Previews were fetched before this point, so whatever follows belongs to the save. Choosing
    // index 1 must lead to a single request, for cover 3, because cover 2 had no preview and was
    // left out.
    const std::size_t before = server().requests().size();
    session->state().cover_chosen(1);
    EXPECT_EQ(status(), "Saving that cover…");
    ASSERT_TRUE(session->settle_until([&] { return !session->state().cover_picker_open(); }));
    EXPECT_EQ(session->state().status_message().toStdString(), "Cover changed. Velto keeps it from now on.");
    EXPECT_EQ(from_state<ui::OverlayKind>([](ui::UiState& s) { return s.overlay; }), (ui::OverlayKind{ui::OverlayKind::Details, game}));
    std::vector<std::string> fetched;
    const auto all = server().requests();
    for (std::size_t i = before; i < all.size(); ++i) fetched.push_back(all[i].path());
    EXPECT_EQ(fetched, std::vector<std::string>{"/full/3.jpg"});
    auto conn = storage::open_library_read_only(library);
    ASSERT_TRUE(conn);
    // The library records where the cover came from, which shows that the chosen picture was
    // stored for this game and not merely downloaded.
    EXPECT_EQ(conn->query_value<std::string>(fmt::format("SELECT source_url FROM media_assets WHERE game_id = {} AND kind = 'cover'", game))
                  .value()
                  .value_or(""),
              server().url("/full/3.jpg"));
}

// No key is stored, so the real search ends without covers and cannot overwrite the candidates
// handed in below.
TEST_F(CoverPickerSessionTest, TheStripKeepsTheFocusedCoverInView) {
    open_picker(PICKER_APP);
    ASSERT_TRUE(session->settle_until([&] { return status() != "Looking for covers…"; }));
    // Read after the picker has opened: candidates carrying any other generation would be dropped.
    const std::uint64_t generation = from_state<std::uint64_t>([](ui::UiState& s) { return s.cover_search_generation; });
    // Twelve candidates, of which a 1280 px window shows about five.
    ui::with_ui_state([&](ui::UiState& s) {
        std::vector<FoundCover> found(12);
        for (std::size_t i = 0; i < found.size(); ++i) {
            const std::string address = fmt::format("https://example.invalid/{}.jpg", i);
            found[i].image = {address, address};
            // An empty buffer still counts as a preview, so all twelve are offered without
            // decoding a picture.
            found[i].preview = media::RgbPixelBuffer{};
        }
        cover_candidates_loaded(s, {game, generation, std::move(found)});
    });
    ASSERT_EQ(session->state().cover_choices()->count(), 12);

    QQuickItem* strip = session->window().find_item("coverStrip");
    ASSERT_NE(strip, nullptr);
    // Looks the tile up afresh on each call, as the strip may create and drop tiles while it
    // scrolls. The walk goes by index because the list grows inside the loop, which would
    // invalidate the iterators of a range-for.
    const auto focused_tile_in_view = [&](int index) -> ::testing::AssertionResult {
        session->settle(std::chrono::milliseconds(0));
        const QString name = QString::fromStdString(fmt::format("coverPickerTile{}", index));
        QQuickItem* tile = nullptr;
        std::vector<QQuickItem*> all{strip};
        for (std::size_t i = 0; i < all.size() && tile == nullptr; ++i) {
            if (all[i]->objectName() == name) tile = all[i];
            for (QQuickItem* child : all[i]->childItems()) all.push_back(child);
        }
        if (tile == nullptr) return ::testing::AssertionFailure() << "no tile " << index;
        // The tile moves with the strip's content, so both rectangles are mapped to the scene
        // before they are compared. The whole tile must lie inside, not just a part of it.
        const QRectF seen = strip->mapRectToScene(QRectF(0, 0, strip->width(), strip->height()));
        const QRectF shown = tile->mapRectToScene(QRectF(0, 0, tile->width(), tile->height()));
        if (seen.contains(shown)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "tile " << index << " at x " << shown.x() << " outside " << seen.x()
                                             << " to " << seen.right();
    };
    EXPECT_TRUE(focused_tile_in_view(0));
    for (int index = 1; index < 12; ++index) {
        ui::with_ui_state([](ui::UiState& s) { cover_picker_action(s, input::Action::Right); });
        ASSERT_EQ(session->state().cover_index(), index);
        EXPECT_TRUE(focused_tile_in_view(index));
    }
    // The last one stands at the strip's right end, and going back leaves the first at its left.
    EXPECT_DOUBLE_EQ(strip->property("contentX").toDouble(), 12 * 216 - strip->width());
    // Eleven presses, from index 11 back to 0; the loop variable only counts them.
    for (int index = 10; index >= 0; --index) ui::with_ui_state([](ui::UiState& s) { cover_picker_action(s, input::Action::Left); });
    EXPECT_TRUE(focused_tile_in_view(0));
    EXPECT_DOUBLE_EQ(strip->property("contentX").toDouble(), 0);
}

TEST_F(CoverPickerSessionTest, LateResultsAndSavesKeepToTheirGame) {
    ASSERT_TRUE(platform::keychain_set(platform::KeychainEntry::SteamGridDbApiKey, KEY));
    open_picker(PICKER_APP);
    ASSERT_TRUE(session->settle_until([&] { return session->state().cover_choices()->count() == 3; }));
    const std::uint64_t generation = from_state<std::uint64_t>([](ui::UiState& s) { return s.cover_search_generation; });

    // A result of an earlier search, or of another game, fills nothing.
    auto covers = [] {
        std::vector<FoundCover> found(1);
        found[0].image = {"https://example.invalid/x.jpg", "https://example.invalid/x.jpg"};
        found[0].preview = media::RgbPixelBuffer{};
        return found;
    };
    ui::with_ui_state([&](ui::UiState& s) {
        // Each call differs from the open search in one point, first the generation and then the
        // game, so both checks are tested on their own. Either result holds one cover and would
        // turn the count of 3 into 1.
        cover_candidates_loaded(s, {game, generation - 1, covers()});
        cover_candidates_loaded(s, {game + 1, generation, covers()});
    });
    EXPECT_EQ(session->state().cover_choices()->count(), 3);
    EXPECT_EQ(from_state<std::size_t>([](ui::UiState& s) { return s.details.cover_picker.candidates.size(); }), 3u);

    // Back closes the picker; the search's late result then changes nothing.
    ui::with_ui_state([](ui::UiState& s) { cover_picker_action(s, input::Action::Back); });
    EXPECT_FALSE(session->state().cover_picker_open());
    // Game and generation both match here, so it is the closed picker alone that makes the result
    // be dropped. Closing does not empty the list, which is why the count is still 3.
    ui::with_ui_state([&](ui::UiState& s) { cover_candidates_loaded(s, {game, generation, covers()}); });
    EXPECT_EQ(session->state().cover_choices()->count(), 3);
    EXPECT_FALSE(session->state().cover_picker_open());
    EXPECT_EQ(from_state<ui::OverlayKind>([](ui::UiState& s) { return s.overlay; }), (ui::OverlayKind{ui::OverlayKind::Details, game}));

    // A new search empties the old candidates at once, so nothing of them can be chosen.
    open_picker(PICKER_APP);
    EXPECT_EQ(session->state().cover_choices()->count(), 0);
    // With no candidates, index 0 is out of range. The choice must be ignored, which the unchanged
    // searching text shows.
    ui::with_ui_state([](ui::UiState& s) { choose_cover(s, 0); });
    EXPECT_EQ(status(), "Looking for covers…");
    ASSERT_TRUE(session->settle_until([&] { return session->state().cover_choices()->count() == 3; }));

    // A late save of another game refreshes what shows covers, but leaves this picker as it is.
    ui::with_ui_state([&](ui::UiState& s) {
        // The same game id that does not match is used for a failure and a success. Neither may
        // touch the picker's status or overlay; the success still shows its message in the
        // window's own status line.
        cover_saved(s, game + 1, std::unexpected(std::string("gone")));
        cover_saved(s, game + 1, {});
    });
    EXPECT_TRUE(session->state().cover_picker_open());
    EXPECT_EQ(status(), "3 covers from SteamGridDB. Left and right to look, A to use one, B to keep yours.");
    EXPECT_EQ(from_state<ui::OverlayKind>([](ui::UiState& s) { return s.overlay; }),
              (ui::OverlayKind{ui::OverlayKind::CoverPicker, game}));
    EXPECT_EQ(session->state().status_message().toStdString(), "Cover changed. Velto keeps it from now on.");
    // Its own failed save says why and keeps the picker.
    ui::with_ui_state([&](ui::UiState& s) { cover_saved(s, game, std::unexpected(std::string("status 500"))); });
    EXPECT_EQ(status(), "Couldn't save that cover, so yours is unchanged: status 500");
    EXPECT_TRUE(session->state().cover_picker_open());
}

}  // namespace
}  // namespace velto::screens
