// The four secrets Velto keeps in the credential store, each under its service name and the user
// "default": read, write and delete, with VELTO_NO_KEYCHAIN switching the store off.
#pragma once

#include "platform/credential_store.hpp"

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace velto::platform {

enum class KeychainEntry {
    SteamWebApiKey,     ///< "Velto Steam Web API key"
    SteamGridDbApiKey,  ///< "Velto SteamGridDB API key"
    EpicSignIn,         ///< "Velto Epic sign-in"
    GogSignIn,          ///< "Velto GOG sign-in"
};

/// The entry's service name in the credential store.
std::string_view keychain_service(KeychainEntry entry);

inline constexpr std::string_view KEYCHAIN_USER = "default";
inline constexpr std::string_view KEYCHAIN_OFF = "the keychain is off for this test run";
inline constexpr std::string_view NO_DEFAULT_STORE = "No default store has been set, so cannot search or create entries";

/// One entry of the default store; made per operation.
class KeychainHandle {
public:
    KeychainHandle(std::shared_ptr<CredentialStore> store, KeychainEntry entry)
        : store_(std::move(store)), entry_(entry) {}

    KeychainEntry entry() const { return entry_; }
    std::expected<std::optional<std::string>, std::string> read() const;
    std::expected<void, std::string> write(std::string_view text) const;
    /// Succeeds also when nothing was stored.
    std::expected<void, std::string> remove() const;

private:
    std::shared_ptr<CredentialStore> store_;
    KeychainEntry entry_;
};

/// The entry in the default store, or KEYCHAIN_OFF while VELTO_NO_KEYCHAIN is present (with any
/// value, an empty one too), or NO_DEFAULT_STORE. The first call sets the default store up once for
/// the process (the system's, unless one was installed); calls may come from any thread.
std::expected<KeychainHandle, std::string> keychain_entry(KeychainEntry entry);

/// The stored text; none when nothing is stored and whenever VELTO_NO_KEYCHAIN is present.
std::expected<std::optional<std::string>, std::string> keychain_get(KeychainEntry entry);
/// Stores `text` in place of what was there.
std::expected<void, std::string> keychain_set(KeychainEntry entry, std::string_view text);
/// Removes the entry's text; an entry that holds nothing counts as removed.
std::expected<void, std::string> keychain_delete(KeychainEntry entry);

/// Makes `store` the default store for the rest of the process, in place of the system's; tests
/// install a MemoryCredentialStore here. Null leaves the process with no default store.
void install_default_credential_store(std::shared_ptr<CredentialStore> store);

}  // namespace velto::platform
