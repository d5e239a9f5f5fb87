// The keychain on the real Secret Service. Run through with_secret_service.sh, which starts a
// private session bus and an unlocked keyring; skipped when started any other way.
#include "platform/keychain.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace velto::platform {
namespace {

// What a read answers, for comparisons.
using Read = std::expected<std::optional<std::string>, std::string>;
Read holds(std::string text) { return std::optional<std::string>(std::move(text)); }
Read nothing() { return std::optional<std::string>(); }

class SecretServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("VELTO_SECRET_SERVICE_TEST") == nullptr) {
            GTEST_SKIP() << "needs a private keyring: run it through with_secret_service.sh";
        }
        ASSERT_EQ(std::getenv("VELTO_NO_KEYCHAIN"), nullptr);
    }
};

TEST_F(SecretServiceTest, EntriesLiveInTheSystemStore) {
    // The process's default store is the system's: nothing was installed in its place.
    EXPECT_EQ(keychain_get(KeychainEntry::SteamWebApiKey), nothing());
    ASSERT_TRUE(keychain_set(KeychainEntry::SteamWebApiKey, "0123456789ABCDEF"));
    ASSERT_TRUE(keychain_set(KeychainEntry::EpicSignIn, "refresh token with spaces and \xC3\xA9"));
    EXPECT_EQ(keychain_get(KeychainEntry::SteamWebApiKey), holds("0123456789ABCDEF"));
    EXPECT_EQ(keychain_get(KeychainEntry::EpicSignIn),
              holds("refresh token with spaces and \xC3\xA9"));
    EXPECT_EQ(keychain_get(KeychainEntry::GogSignIn), nothing());

    // Replacing keeps one item: a fresh store object finds the new text under the same attributes.
    ASSERT_TRUE(keychain_set(KeychainEntry::SteamWebApiKey, "replaced"));
    const auto fresh = make_system_credential_store();
    EXPECT_EQ(fresh->read("Velto Steam Web API key", "default"), holds("replaced"));
    EXPECT_EQ(fresh->read("Velto Steam Web API key", "someone else"), nothing());

    EXPECT_TRUE(keychain_delete(KeychainEntry::SteamWebApiKey));
    EXPECT_EQ(fresh->remove("Velto Steam Web API key", "default"), false);
    EXPECT_TRUE(keychain_delete(KeychainEntry::SteamWebApiKey));
    EXPECT_TRUE(keychain_delete(KeychainEntry::GogSignIn));
    EXPECT_EQ(keychain_get(KeychainEntry::SteamWebApiKey), nothing());
    EXPECT_EQ(keychain_get(KeychainEntry::EpicSignIn),
              holds("refresh token with spaces and \xC3\xA9"));
}

TEST_F(SecretServiceTest, TextsWithNulAreRefusedRatherThanCut) {
    const auto refused = keychain_set(KeychainEntry::GogSignIn, std::string_view("ab\0cd", 5));
    ASSERT_FALSE(refused);
    EXPECT_EQ(keychain_get(KeychainEntry::GogSignIn), nothing());
}

}  // namespace
}  // namespace velto::platform
