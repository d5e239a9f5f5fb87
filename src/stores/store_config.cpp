// The stores' configuration from the environment. No client id or secret is built in: a build
// without them simply cannot sign in.
#include "stores/store_config.hpp"

#include "net/service_base.hpp"

#include <cstdlib>

namespace velto::stores {

namespace {

// Returns its own copy, because getenv hands out a pointer into the environment that a later
// change can invalidate. An unset variable and one set to nothing both come back as an empty
// string, which sign_in_configured reads as missing.
std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

}  // namespace

StoreConfig store_config_from_environment() {
    StoreConfig config;
    config.epic.web = net::service_base("VELTO_EPIC_WEB_BASE", "https://www.epicgames.com");
    config.epic.account =
        net::service_base("VELTO_EPIC_ACCOUNT_BASE", "https://account-public-service-prod03.ol.epicgames.com");
    config.epic.library = net::service_base("VELTO_EPIC_LIBRARY_BASE", "https://library-service.live.use1a.on.epicgames.com");
    config.epic.catalog = net::service_base("VELTO_EPIC_CATALOG_BASE", "https://catalog-public-service-prod06.ol.epicgames.com");
    config.epic.client_id = environment("VELTO_EPIC_CLIENT_ID");
    config.epic.client_secret = environment("VELTO_EPIC_CLIENT_SECRET");
    config.gog.auth = net::service_base("VELTO_GOG_AUTH_BASE", "https://auth.gog.com");
    config.gog.embed = net::service_base("VELTO_GOG_EMBED_BASE", "https://embed.gog.com");
    config.gog.client_id = environment("VELTO_GOG_CLIENT_ID");
    config.gog.client_secret = environment("VELTO_GOG_CLIENT_SECRET");
    return config;
}

// The local static is filled on the first call, and the language guarantees that this happens once
// even when several threads arrive together. A variable changed after that has no effect here,
// while store_config_from_environment reads the environment anew on each call.
const StoreConfig& store_config() {
    static const StoreConfig config = store_config_from_environment();
    return config;
}

// Both parts are required: an id without its secret counts as not configured, and sign_in_page
// then shows only a status line and no address.
bool sign_in_configured(const EpicConfig& config) { return !config.client_id.empty() && !config.client_secret.empty(); }
bool sign_in_configured(const GogConfig& config) { return !config.client_id.empty() && !config.client_secret.empty(); }

std::string sign_in_not_set_up(std::string_view store) {
    return std::string(store) + " sign-in is not set up in this build.";
}

}  // namespace velto::stores
