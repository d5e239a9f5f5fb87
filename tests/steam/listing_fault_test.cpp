// A Steam library folder whose listing breaks off part-way. The failure is made at the edge of the
// machine: this test binary's own `readdir` stands in for the C library's and, once armed for one
// folder, fails with EIO after handing out a given number of entries.
#include "steam/library_scan.hpp"
#include "steam_files.hpp"
#include "support/temp_dir.hpp"

#include <dirent.h>
#include <dlfcn.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

namespace {

struct ListingFault {
    std::string folder;  ///< the folder whose listing fails
    int entries_before = 0;
    std::atomic<bool> armed = false;
};

ListingFault& listing_fault() {
    static ListingFault fault;
    return fault;
}

std::string folder_of(DIR* dir) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", dirfd(dir));
    char target[PATH_MAX];
    const ssize_t n = readlink(link, target, sizeof target);
    return n > 0 ? std::string(target, static_cast<std::size_t>(n)) : std::string();
}

}  // namespace

extern "C" struct dirent* readdir(DIR* dir) {
    using Readdir = struct dirent* (*)(DIR*);
    static const auto real = reinterpret_cast<Readdir>(dlsym(RTLD_NEXT, "readdir"));
    ListingFault& fault = listing_fault();
    if (fault.armed && folder_of(dir) == fault.folder) {
        if (fault.entries_before == 0) {
            fault.armed = false;
            errno = EIO;
            return nullptr;
        }
        --fault.entries_before;
    }
    return real(dir);
}

namespace velto::steam {
namespace {

namespace fs = std::filesystem;

TEST(SteamLibraryScan, AListingThatBreaksOffIsAScanError) {
    testing::TempDir dir;
    const fs::path root = dir / "steam";
    for (std::uint32_t id = 1; id <= 6; ++id) bench::write_manifest(root, id, "Game " + std::to_string(id));
    const fs::path steamapps = fs::canonical(root / "steamapps");

    ListingFault& fault = listing_fault();
    fault.folder = steamapps.string();
    fault.entries_before = 4;  // ".", ".." and two more at most
    fault.armed = true;
    const SteamLibraryScan scan = scan_steam_libraries(root);
    ASSERT_FALSE(fault.armed) << "the listing was never read";

    EXPECT_LT(scan.apps.size(), 6U);
    EXPECT_EQ(scan.errors, std::vector<std::string>{(root / "steamapps").string() +
                                                    ": the folder listing broke off: Input/output error"});
}

}  // namespace
}  // namespace velto::steam
