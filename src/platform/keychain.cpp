// The keychain entries over the process's default credential store.
#include "platform/keychain.hpp"

#include <atomic>
#include <cstdlib>
#include <mutex>

namespace velto::platform {

namespace {

// Gives each entry a fixed service name and passes reads, writes and removals to one process-wide
// store. The free functions make a short-lived KeychainHandle through keychain_entry, which checks
// the off switch and then fetches the store. The once flag keeps the system's store from being
// made twice or after another was installed, and the atomic pointer lets the store be swapped
// while other threads load it.
std::once_flag default_store_set_up;
std::atomic<std::shared_ptr<CredentialStore>> default_store;

std::shared_ptr<CredentialStore> the_default_store() {
    std::call_once(default_store_set_up, [] { default_store.store(make_system_credential_store()); });
    return default_store.load();
}

bool keychain_is_off() { return std::getenv("VELTO_NO_KEYCHAIN") != nullptr; }

}  // namespace

std::string_view keychain_service(KeychainEntry entry) {
    switch (entry) {
        case KeychainEntry::SteamWebApiKey: return "Velto Steam Web API key";
        case KeychainEntry::SteamGridDbApiKey: return "Velto SteamGridDB API key";
        case KeychainEntry::EpicSignIn: return "Velto Epic sign-in";
        case KeychainEntry::GogSignIn: return "Velto GOG sign-in";
    }
    // Reached only with a value outside the enum; the four named entries return above.
    return {};
}

std::expected<std::optional<std::string>, std::string> KeychainHandle::read() const {
    return store_->read(keychain_service(entry_), KEYCHAIN_USER);
}

std::expected<void, std::string> KeychainHandle::write(std::string_view text) const {
    return store_->write(keychain_service(entry_), KEYCHAIN_USER, text);
}

std::expected<void, std::string> KeychainHandle::remove() const {
    // Nothing to remove counts as removed.
    if (auto removed = store_->remove(keychain_service(entry_), KEYCHAIN_USER); !removed) {
        return std::unexpected(std::move(removed.error()));
    }
    return {};
}

std::expected<KeychainHandle, std::string> keychain_entry(KeychainEntry entry) {
    // Checked before the store is fetched, so this call doesn't make the system's store while the
    // keychain is off.
    if (keychain_is_off()) return std::unexpected(std::string(KEYCHAIN_OFF));
    auto store = the_default_store();
    if (!store) return std::unexpected(std::string(NO_DEFAULT_STORE));
    return KeychainHandle(std::move(store), entry);
}

std::expected<std::optional<std::string>, std::string> keychain_get(KeychainEntry entry) {
    // Reading while off counts as nothing kept; keychain_set and keychain_delete have no such test
    // and pass on KEYCHAIN_OFF from keychain_entry.
    if (keychain_is_off()) return std::optional<std::string>();
    const auto handle = keychain_entry(entry);
    if (!handle) return std::unexpected(handle.error());
    return handle->read();
}

std::expected<void, std::string> keychain_set(KeychainEntry entry, std::string_view text) {
    const auto handle = keychain_entry(entry);
    if (!handle) return std::unexpected(handle.error());
    return handle->write(text);
}

std::expected<void, std::string> keychain_delete(KeychainEntry entry) {
    const auto handle = keychain_entry(entry);
    if (!handle) return std::unexpected(handle.error());
    return handle->remove();
}

void install_default_credential_store(std::shared_ptr<CredentialStore> store) {
    // Marks the set-up as done, so the system's store is never made behind an installed one.
    std::call_once(default_store_set_up, [] {});
    // Replaces the store even after the set-up has run. Handles made earlier share ownership of
    // the old store and go on using it.
    default_store.store(std::move(store));
}

}  // namespace velto::platform
