// Where Epic's and GOG's services are and which client Velto signs in as: read once from the
// environment, passed by value to every store call so that tests can point them at loopback.
#pragma once

#include <string>
#include <string_view>

namespace velto::stores {

struct EpicConfig {
    std::string web;      ///< the sign-in pages
    std::string account;  ///< the token service
    std::string library;
    std::string catalog;
    std::string client_id;
    std::string client_secret;
};

struct GogConfig {
    std::string auth;   ///< the sign-in page and the token service
    std::string embed;  ///< the sign-in's landing page and the owned products
    std::string client_id;
    std::string client_secret;
};

struct StoreConfig {
    EpicConfig epic;
    GogConfig gog;
};

/// The built-in bases, each replaced by its VELTO_<SERVICE>_BASE variable when that names an
/// acceptable base (see net::service_base); the client ids and secrets from VELTO_EPIC_CLIENT_ID,
/// VELTO_EPIC_CLIENT_SECRET, VELTO_GOG_CLIENT_ID and VELTO_GOG_CLIENT_SECRET, empty without them.
StoreConfig store_config_from_environment();

/// The process's configuration, read from the environment on first use.
const StoreConfig& store_config();

/// Whether a client id and secret are there to sign in with.
bool sign_in_configured(const EpicConfig& config);
bool sign_in_configured(const GogConfig& config);

/// What the sign-in rows and jobs say when this build has no client to sign in with.
std::string sign_in_not_set_up(std::string_view store);

}  // namespace velto::stores
