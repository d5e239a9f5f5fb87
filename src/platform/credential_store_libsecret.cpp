// The system credential store on Linux: the Secret Service through libsecret. Each secret is an
// item of the default collection with the attributes "service" and "user"; the keyring daemon keeps
// it encrypted, never Velto in a file of its own.
#include "platform/credential_store.hpp"

#include <libsecret/secret.h>

namespace velto::platform {

namespace {

const SecretSchema& velto_schema() {
    static const SecretSchema schema = [] {
        SecretSchema s{};
        s.name = "org.velto.Credential";
        s.flags = SECRET_SCHEMA_NONE;
        s.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
        s.attributes[1] = {"user", SECRET_SCHEMA_ATTRIBUTE_STRING};
        return s;
    }();
    return schema;
}

// Takes the message out of a GError and frees it.
std::string take_message(GError* error) {
    std::string message = error != nullptr && error->message != nullptr ? error->message : "the credential store failed";
    if (error != nullptr) g_error_free(error);
    return message;
}

class SecretServiceStore final : public CredentialStore {
public:
    std::expected<std::optional<std::string>, std::string> read(std::string_view service,
                                                                std::string_view user) override {
        const std::string s(service), u(user);
        GError* error = nullptr;
        gchar* secret = secret_password_lookup_sync(&velto_schema(), nullptr, &error, "service", s.c_str(), "user",
                                                    u.c_str(), nullptr);
        if (error != nullptr) {
            if (secret != nullptr) secret_password_free(secret);
            return std::unexpected(take_message(error));
        }
        if (secret == nullptr) return std::optional<std::string>();
        std::string text(secret);
        secret_password_free(secret);
        return text;
    }

    std::expected<void, std::string> write(std::string_view service, std::string_view user,
                                           std::string_view secret) override {
        // The Secret Service keeps C strings: a NUL would silently cut the text short.
        if (secret.find('\0') != std::string_view::npos) {
            return std::unexpected(std::string("the credential store cannot keep a text with a NUL character"));
        }
        const std::string s(service), u(user), text(secret);
        GError* error = nullptr;
        const gboolean stored =
            secret_password_store_sync(&velto_schema(), SECRET_COLLECTION_DEFAULT, s.c_str(), text.c_str(), nullptr,
                                       &error, "service", s.c_str(), "user", u.c_str(), nullptr);
        if (!stored || error != nullptr) return std::unexpected(take_message(error));
        return {};
    }

    std::expected<bool, std::string> remove(std::string_view service, std::string_view user) override {
        const std::string s(service), u(user);
        GError* error = nullptr;
        const gboolean removed = secret_password_clear_sync(&velto_schema(), nullptr, &error, "service", s.c_str(),
                                                            "user", u.c_str(), nullptr);
        if (error != nullptr) return std::unexpected(take_message(error));
        return removed != FALSE;
    }
};

}  // namespace

std::shared_ptr<CredentialStore> make_system_credential_store() { return std::make_shared<SecretServiceStore>(); }

}  // namespace velto::platform
