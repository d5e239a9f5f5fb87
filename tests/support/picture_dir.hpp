// Where the tests' pictures go, for a person to look at.
#pragma once

#include <filesystem>

namespace velto::testing {

/// The folder the pictures go to: $VELTO_PICTURE_DIR, else the build's picture folder. Never the
/// working directory: a test program run by hand from the sources would write into them.
std::filesystem::path picture_dir();

}  // namespace velto::testing
