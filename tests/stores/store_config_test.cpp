// The stores' configuration from the environment.
#include "stores/store_config.hpp"

#include "logging/logging.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

namespace velto::stores {
namespace {

TEST(StoreConfig, BasesAndClientsComeFromTheEnvironment) {
    // The level has to be set before the logging starts, because the test reads the warning about
    // the refused address.
    testing::EnvGuard log("VELTO_LOG", "warn");
    logging::init_from_environment();
    // Plain http is accepted for this machine's own address, and the slash at the end is dropped
    // so that paths can be added to the base.
    testing::EnvGuard gog_auth("VELTO_GOG_AUTH_BASE", "http://127.0.0.1:8123/");
    testing::EnvGuard epic_web("VELTO_EPIC_WEB_BASE", "http://epic.example.com");
    testing::EnvGuard epic_catalog("VELTO_EPIC_CATALOG_BASE", "https://catalog.example.com");
    testing::EnvGuard epic_id("VELTO_EPIC_CLIENT_ID", "id");
    // Epic gets an id but no secret, which must not count as a working sign-in. GOG gets both.
    testing::EnvGuard epic_secret("VELTO_EPIC_CLIENT_SECRET", nullptr);
    testing::EnvGuard gog_id("VELTO_GOG_CLIENT_ID", "gid");
    testing::EnvGuard gog_secret("VELTO_GOG_CLIENT_SECRET", "gsecret");

    ::testing::internal::CaptureStderr();
    const StoreConfig config = store_config_from_environment();
    const std::string logged = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(config.gog.auth, "http://127.0.0.1:8123");
    EXPECT_EQ(config.epic.catalog, "https://catalog.example.com");
    EXPECT_EQ(config.epic.web, "https://www.epicgames.com");  // plain http away from this machine is refused
    // The warning has to name the variable, so that the person can tell which setting was ignored.
    EXPECT_NE(logged.find("VELTO_EPIC_WEB_BASE"), std::string::npos) << logged;
    EXPECT_TRUE(config.gog.embed.starts_with("https://"));
    EXPECT_FALSE(sign_in_configured(config.epic));
    EXPECT_TRUE(sign_in_configured(config.gog));
}

}  // namespace
}  // namespace velto::stores
