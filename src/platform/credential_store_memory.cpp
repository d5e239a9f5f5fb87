// The in-memory credential store that tests put in place of the system's.
#include "platform/credential_store.hpp"

namespace velto::platform {

// Keeps secrets in a map keyed by the (service, user) pair, under one mutex that every method
// takes first, so calls may come from several threads. The read, write and remove methods check
// failure_ before touching the map, so a refused call changes nothing.
std::expected<std::optional<std::string>, std::string> MemoryCredentialStore::read(std::string_view service,
                                                                                   std::string_view user) {
    std::lock_guard lock(mutex_);
    if (failure_) return std::unexpected(*failure_);
    const auto it = secrets_.find(std::pair{std::string(service), std::string(user)});
    if (it == secrets_.end()) return std::optional<std::string>();
    return it->second;
}

std::expected<void, std::string> MemoryCredentialStore::write(std::string_view service, std::string_view user,
                                                              std::string_view secret) {
    std::lock_guard lock(mutex_);
    if (failure_) return std::unexpected(*failure_);
    // The index operator makes the entry when it is missing, and the assignment replaces an older
    // text, so a pair holds one secret at most.
    secrets_[std::pair{std::string(service), std::string(user)}] = secret;
    return {};
}

std::expected<bool, std::string> MemoryCredentialStore::remove(std::string_view service, std::string_view user) {
    std::lock_guard lock(mutex_);
    if (failure_) return std::unexpected(*failure_);
    return secrets_.erase(std::pair{std::string(service), std::string(user)}) > 0;
}

void MemoryCredentialStore::fail_with(std::optional<std::string> error) {
    std::lock_guard lock(mutex_);
    failure_ = std::move(error);
}

// Ignores failure_, so the count stays readable while the store refuses operations.
std::size_t MemoryCredentialStore::size() const {
    std::lock_guard lock(mutex_);
    return secrets_.size();
}

}  // namespace velto::platform
