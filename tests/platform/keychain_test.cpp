// The keychain entries over the in-memory credential store, and VELTO_NO_KEYCHAIN.
#include "platform/keychain.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <array>

namespace velto::platform {
namespace {

// What a read answers, for comparisons.
using Read = std::expected<std::optional<std::string>, std::string>;
Read holds(std::string text) { return std::optional<std::string>(std::move(text)); }
Read nothing() { return std::optional<std::string>(); }

using testing::EnvGuard;

// The tests loop over this list, so an entry added to the enum is covered by them only once it is
// added here too.
constexpr std::array ENTRIES = {KeychainEntry::SteamWebApiKey, KeychainEntry::SteamGridDbApiKey,
                                 KeychainEntry::EpicSignIn, KeychainEntry::GogSignIn};

// Each test gets an empty in-memory store as the process's default, with the keychain switched on.
class KeychainTest : public ::testing::Test {
protected:
    // Members are initialised before this body runs, so `store_` already exists and the variable
    // is already cleared when the store is installed.
    KeychainTest() { install_default_credential_store(store_); }
    // The default store is process-wide, so it must be taken out again or the next test would find
    // this one's entries.
    ~KeychainTest() override { install_default_credential_store(nullptr); }

    // The test shares ownership of the store, which lets it look at the stored items directly,
    // without going through the keychain functions.
    std::shared_ptr<MemoryCredentialStore> store_ = std::make_shared<MemoryCredentialStore>();
    EnvGuard keychain_on_{"VELTO_NO_KEYCHAIN", nullptr};
};

// The names are spelled out because items are stored and looked up under them: a changed name
// would no longer find what was saved under the old one.
TEST(KeychainEntries, ServiceNames) {
    EXPECT_EQ(keychain_service(KeychainEntry::SteamWebApiKey), "Velto Steam Web API key");
    EXPECT_EQ(keychain_service(KeychainEntry::SteamGridDbApiKey), "Velto SteamGridDB API key");
    EXPECT_EQ(keychain_service(KeychainEntry::EpicSignIn), "Velto Epic sign-in");
    EXPECT_EQ(keychain_service(KeychainEntry::GogSignIn), "Velto GOG sign-in");
}

// Each round starts and ends with an empty store, so every other entry must read as none while one
// is set. The size of 0 after a single delete also shows that "replaced" overwrote the first text
// rather than adding a second item.
TEST_F(KeychainTest, SetThenGetTouchesOnlyThatEntry) {
    for (const auto entry : ENTRIES) {
        SCOPED_TRACE(keychain_service(entry));
        const std::string text = "secret of " + std::string(keychain_service(entry));
        ASSERT_TRUE(keychain_set(entry, text));
        EXPECT_EQ(keychain_get(entry), holds(text));
        // Stored under the service name and the user "default".
        EXPECT_EQ(store_->read(keychain_service(entry), "default"), holds(text));
        for (const auto other : ENTRIES) {
            if (other == entry) continue;
            EXPECT_EQ(keychain_get(other), nothing()) << keychain_service(other);
        }
        ASSERT_TRUE(keychain_set(entry, "replaced"));
        EXPECT_EQ(keychain_get(entry), holds("replaced"));
        ASSERT_TRUE(keychain_delete(entry));
        EXPECT_EQ(store_->size(), 0u);
    }
}

TEST_F(KeychainTest, MissingEntriesReadAsNoneAndDeleteTwice) {
    ASSERT_TRUE(keychain_set(KeychainEntry::EpicSignIn, "refresh-token"));
    const auto never_written = keychain_get(KeychainEntry::GogSignIn);
    // There are two layers to check: the outer result says the read itself worked, the inner
    // optional says there was no entry.
    ASSERT_TRUE(never_written) << never_written.error();
    EXPECT_FALSE(never_written->has_value());

    // GogSignIn was never written and EpicSignIn holds a token, so the first delete covers both
    // cases and the second always meets a missing entry.
    for (const auto entry : {KeychainEntry::GogSignIn, KeychainEntry::EpicSignIn}) {
        SCOPED_TRACE(keychain_service(entry));
        EXPECT_TRUE(keychain_delete(entry));
        EXPECT_TRUE(keychain_delete(entry));
        EXPECT_EQ(keychain_get(entry), nothing());
    }
    EXPECT_EQ(store_->size(), 0u);
}

TEST_F(KeychainTest, PresentButEmptyVariableSwitchesTheStoreOff) {
    // Written before the guard below, so the switched-off calls have an item they could wrongly
    // return, replace or remove.
    ASSERT_TRUE(keychain_set(KeychainEntry::SteamWebApiKey, "kept"));
    EnvGuard off("VELTO_NO_KEYCHAIN", "");
    for (const auto entry : ENTRIES) {
        SCOPED_TRACE(keychain_service(entry));
        // A read answers "no entry" here, not an error, while setting and deleting fail with
        // KEYCHAIN_OFF.
        EXPECT_EQ(keychain_get(entry), nothing());
        EXPECT_EQ(keychain_set(entry, "new"), std::unexpected(std::string(KEYCHAIN_OFF)));
        EXPECT_EQ(keychain_delete(entry), std::unexpected(std::string(KEYCHAIN_OFF)));
        EXPECT_EQ(keychain_entry(entry).error(), KEYCHAIN_OFF);
    }
    // Read from the store itself, since `keychain_get` answers none for as long as `off` is in
    // scope.
    EXPECT_EQ(store_->read(keychain_service(KeychainEntry::SteamWebApiKey), "default"),
              holds("kept"));
    EXPECT_EQ(store_->size(), 1u);
}

TEST_F(KeychainTest, StoreFailuresComeBackInTheStoresWords) {
    store_->fail_with("Cannot create an item in a locked collection");
    // A std::unexpected compares with a std::expected of any value type, so this one value serves
    // all three calls.
    const auto failed = std::unexpected(std::string("Cannot create an item in a locked collection"));
    EXPECT_EQ(keychain_get(KeychainEntry::EpicSignIn), failed);
    EXPECT_EQ(keychain_set(KeychainEntry::EpicSignIn, "x"), failed);
    EXPECT_EQ(keychain_delete(KeychainEntry::EpicSignIn), failed);
}

TEST_F(KeychainTest, NoDefaultStore) {
    install_default_credential_store(nullptr);
    const auto none = std::unexpected(std::string(NO_DEFAULT_STORE));
    EXPECT_EQ(keychain_get(KeychainEntry::GogSignIn), none);
    EXPECT_EQ(keychain_set(KeychainEntry::GogSignIn, "x"), none);
    EXPECT_EQ(keychain_delete(KeychainEntry::GogSignIn), none);
}

}  // namespace
}  // namespace velto::platform
