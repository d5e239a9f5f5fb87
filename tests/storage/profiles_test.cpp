// Profiles: naming, the current profile and removal, including two removals at once.
#include "storage/library.hpp"
#include "storage/profiles.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace velto::storage {
namespace {

// Each test works on its own library file in its own temporary directory, through one connection
// that stays open for the whole test. The tests build on what a newly opened library holds: one
// profile, "Me" with id 1, and no 'profile' setting. Members are initialised from top to bottom
// and destroyed in reverse, so the connection closes before the directory goes.
class ProfilesTest : public ::testing::Test {
protected:
    testing::TempDir dir;
    std::filesystem::path path = dir / "library.db";
    Connection conn = std::move(*open_library_db(path));

    std::int64_t add(std::string_view name) { return add_profile(conn, name).value().id; }
    std::vector<std::string> names() {
        std::vector<std::string> out;
        // The list gets a name so that it outlives the loop; iterating straight over the value of
        // a temporary result would dangle before C++23.
        const auto profiles = list_profiles(conn).value();
        for (const auto& p : profiles) out.push_back(p.name);
        return out;
    }
    // An empty optional means that the setting has no row, which differs from a stored value; a
    // failed query throws from value() instead.
    std::optional<std::string> profile_setting() {
        return conn.query_value<std::string>("SELECT value FROM settings WHERE key = 'profile'").value();
    }
};

TEST_F(ProfilesTest, NamesAreTrimmedAndMadeUnique) {
    struct Case {
        const char* wished;
        const char* stored;
    };
    // The order matters, since every case adds to the same library: the third wish is trimmed to
    // "Player", finds "Player" and "Player 2" taken and becomes "Player 3". A blank wish falls
    // back to "Player" and takes the next number.
    const Case cases[] = {
        {"Player", "Player"},
        {"Player", "Player 2"},
        {"  Player \t", "Player 3"},
        {"   ", "Player 4"},
        {"\u3000Sam\u00a0", "Sam"},  // Unicode white space
        {"sam", "sam"},             // letter case makes a different name
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wished);
        EXPECT_EQ(add_profile(conn, c.wished).value().name, c.stored);
    }
    EXPECT_EQ(names(), (std::vector<std::string>{"Me", "Player", "Player 2", "Player 3", "Player 4", "Sam", "sam"}));
    EXPECT_EQ(current_profile_id(conn).value(), 1);  // adding never switches
}

TEST_F(ProfilesTest, RenameDoesNotClashWithItself) {
    const std::int64_t sam = add("Sam");
    EXPECT_EQ(rename_profile(conn, sam, "Sam").value(), "Sam");
    // "Me" belongs to profile 1, so here the number is added, while Sam's own name above was no
    // clash.
    EXPECT_EQ(rename_profile(conn, sam, "Me").value(), "Me 2");
    EXPECT_EQ(rename_profile(conn, 99, "Ghost").value(), "Ghost");  // no such profile: nothing changes
    EXPECT_EQ(names(), (std::vector<std::string>{"Me", "Me 2"}));
}

TEST_F(ProfilesTest, CurrentProfileComesFromTheSetting) {
    EXPECT_EQ(current_profile_id(conn).value(), 1);
    // The id is stored as text without asking whether such a profile exists.
    ASSERT_TRUE(set_current_profile(conn, -4).has_value());
    EXPECT_EQ(profile_setting(), "-4");
    EXPECT_EQ(current_profile_id(conn).value(), -4);
    ASSERT_TRUE(conn.execute("UPDATE settings SET value = 'abc' WHERE key = 'profile'").has_value());
    // Text that is no number reads as 0 and not as an error, whereas a missing setting reads as 1.
    EXPECT_EQ(current_profile_id(conn).value(), 0);
}

TEST_F(ProfilesTest, RemovingTakesTheProfilesOwnDataAndMovesCurrent) {
    const std::int64_t sam = add("Sam");
    // The rows name profile 2 directly, which is the id Sam gets as the second profile. Both
    // profiles have a row for the same game and a collection of the same name, so a removal that
    // went by game or name would show in the counts.
    ASSERT_TRUE(conn.execute_batch("INSERT INTO platforms (id, name) VALUES (1, 'PC');"
                                   "INSERT INTO games (id, title, sort_title, platform_id) VALUES (1, 'A', 'a', 1);"
                                   "INSERT INTO profile_game (profile_id, game_id, favorite) VALUES (1, 1, 1), (2, 1, 1);"
                                   "INSERT INTO collections (profile_id, name) VALUES (1, 'Mine'), (2, 'Mine');")
                    .has_value());

    // The current profile (1, never chosen explicitly) goes: the lowest id left becomes current.
    EXPECT_EQ(remove_profile(conn, 1).value(), true);
    EXPECT_EQ(profile_setting(), std::to_string(sam));
    EXPECT_EQ(**conn.query_value<std::int64_t>("SELECT count(*) FROM profile_game WHERE profile_id = 1"), 0);
    EXPECT_EQ(**conn.query_value<std::int64_t>("SELECT count(*) FROM collections"), 1);
    EXPECT_EQ(**conn.query_value<std::int64_t>("SELECT count(*) FROM profile_game"), 1);

    // The last one stays.
    EXPECT_EQ(remove_profile(conn, sam).value(), false);
    EXPECT_EQ(names(), (std::vector<std::string>{"Sam"}));
}

TEST_F(ProfilesTest, RemovingAnotherProfileLeavesCurrentAlone) {
    const std::int64_t sam = add("Sam");
    add("Kim");
    EXPECT_EQ(remove_profile(conn, sam).value(), true);
    // Removing a profile that is not current writes no setting, so current stays the implied 1.
    EXPECT_EQ(profile_setting(), std::nullopt);
    EXPECT_EQ(remove_profile(conn, 77).value(), false);
    EXPECT_EQ(names(), (std::vector<std::string>{"Me", "Kim"}));
}

TEST_F(ProfilesTest, TwoRemovalsAtOnceNeverLeaveNoProfile) {
    const std::int64_t sam = add("Sam");
    // Another job is in the middle of removing Sam: it has counted two profiles and deleted one.
    Connection other = std::move(*open_library_db(path));
    // BEGIN IMMEDIATE takes the write lock at once. Until the commit, other connections still see
    // two profiles.
    ASSERT_TRUE(other.execute_batch("BEGIN IMMEDIATE; DELETE FROM profiles WHERE id = " + std::to_string(sam)).has_value());

    Result<bool> removed_me;
    std::thread job([&] {
        Connection mine = std::move(*open_library_db(path));
        removed_me = remove_profile(mine, 1);  // waits for the other writer's lock
    });
    // Gives the job time to reach the lock. Should it start later, it finds one profile left and
    // the expectations still hold.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_TRUE(other.execute_batch("COMMIT").has_value());
    job.join();

    ASSERT_TRUE(removed_me.has_value()) << removed_me.error().message;
    // The count has to be taken under the lock: a count of two read before the commit would have
    // let the last profile go.
    EXPECT_FALSE(*removed_me);
    EXPECT_EQ(names(), (std::vector<std::string>{"Me"}));
}

}  // namespace
}  // namespace velto::storage
