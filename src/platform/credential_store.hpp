// The operating system's credential store as Velto uses it: secrets kept as text under a service
// name and a user. On Linux it is the Secret Service (libsecret); tests use the in-memory store.
#pragma once

#include <expected>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace velto::platform {

/// One credential store. Failures are the store's own wording; "nothing kept there" is no failure.
class CredentialStore {
public:
    virtual ~CredentialStore() = default;

    /// The text kept under (service, user), or none when nothing is kept there.
    virtual std::expected<std::optional<std::string>, std::string> read(std::string_view service,
                                                                        std::string_view user) = 0;
    /// Keeps `secret` under (service, user) in place of what was there.
    virtual std::expected<void, std::string> write(std::string_view service, std::string_view user,
                                                   std::string_view secret) = 0;
    /// Removes what is kept under (service, user): true when something was removed, false when
    /// nothing was there.
    virtual std::expected<bool, std::string> remove(std::string_view service, std::string_view user) = 0;
};

/// The system's store: the Secret Service's default collection, reached over the session bus.
std::shared_ptr<CredentialStore> make_system_credential_store();

/// A store that keeps its secrets in this process's memory only, for tests. It can be told to
/// refuse every operation with a given text, as a locked or broken system store would.
class MemoryCredentialStore final : public CredentialStore {
public:
    std::expected<std::optional<std::string>, std::string> read(std::string_view service,
                                                                std::string_view user) override;
    std::expected<void, std::string> write(std::string_view service, std::string_view user,
                                           std::string_view secret) override;
    std::expected<bool, std::string> remove(std::string_view service, std::string_view user) override;

    /// Every later operation fails with `error`; none puts the store back in order.
    void fail_with(std::optional<std::string> error);
    /// How many secrets the store holds.
    std::size_t size() const;

private:
    mutable std::mutex mutex_;
    std::map<std::pair<std::string, std::string>, std::string, std::less<>> secrets_;
    std::optional<std::string> failure_;
};

}  // namespace velto::platform
