/*
 * Chooses a folder path from the environment, or the build's own when the variable is unset or
 * empty.
 */
#include "support/picture_dir.hpp"

#include <cstdlib>

namespace velto::testing {

std::filesystem::path picture_dir() {
    const char* dir = std::getenv("VELTO_PICTURE_DIR");
    return dir != nullptr && *dir != '\0' ? std::filesystem::path(dir) : std::filesystem::path(VELTO_BUILD_PICTURE_DIR);
}

}  // namespace velto::testing
