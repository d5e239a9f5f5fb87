// Writer locks with flock: the writer holds a shared lock on its own file; a cleaner that can take
// the exclusive lock knows the writer is gone, and removes the file only while it holds that lock.
#include "platform/writer_locks.hpp"

#include <fmt/format.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <random>
#include <set>
#include <system_error>

namespace velto::platform {

namespace {

constexpr std::string_view LOCK_SUFFIX = ".lock";
constexpr int HOLD_TRIES = 8;

std::string errno_text(int error) { return std::error_code(error, std::generic_category()).message(); }

std::filesystem::path lock_path(const std::filesystem::path& folder, std::string_view token) {
    return folder / (std::string(token) + std::string(LOCK_SUFFIX));
}

// Whether `fd` is still the file at `path`: a cleaner may have removed the name in between.
bool still_named(int fd, const std::filesystem::path& path) {
    struct stat opened{};
    struct stat named{};
    return ::fstat(fd, &opened) == 0 && ::stat(path.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
           opened.st_ino == named.st_ino;
}

struct HeldLocks {
    std::mutex lock;
    std::set<std::filesystem::path> folders;  // their descriptors stay open until the process ends
};

// Never destroyed: the locks last as long as the process.
HeldLocks& held() {
    static auto* locks = new HeldLocks;
    return *locks;
}

}  // namespace

const std::string& writer_token() {
    static const std::string token = [] {
        std::random_device device;
        const std::uint64_t high = device();
        const std::uint64_t low = device();
        return fmt::format("{:016x}", (high << 32) ^ low);
    }();
    return token;
}

bool is_writer_token(std::string_view text) {
    return text.size() == 16 && std::ranges::all_of(text, [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

std::expected<void, std::string> hold_writer_lock(const std::filesystem::path& folder) {
    HeldLocks& locks = held();
    std::lock_guard guard(locks.lock);
    if (locks.folders.contains(folder)) return {};
    std::error_code made;
    std::filesystem::create_directories(folder, made);
    if (made) return std::unexpected(made.message());
    const std::filesystem::path path = lock_path(folder, writer_token());
    for (int tries = 0; tries < HOLD_TRIES; ++tries) {
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd < 0) return std::unexpected(errno_text(errno));
        int locked = 0;
        do {
            locked = ::flock(fd, LOCK_SH);
        } while (locked != 0 && errno == EINTR);
        if (locked != 0) {
            const int error = errno;
            ::close(fd);
            return std::unexpected(errno_text(error));
        }
        // A cleaner that found the file before it was locked took its name away: make it again.
        if (still_named(fd, path)) {
            locks.folders.insert(folder);
            return {};
        }
        ::close(fd);
    }
    return std::unexpected(std::string("the lock file kept being removed"));
}

bool writer_is_running(const std::filesystem::path& folder, std::string_view token) {
    if (token == writer_token()) return true;
    const int fd = ::open(lock_path(folder, token).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return errno != ENOENT;
    // Taken: nobody holds it any more. Refused: its writer holds it (or it can't be told; kept then).
    const bool taken = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return !taken;
}

std::size_t remove_ended_writer_locks(const std::filesystem::path& folder) {
    std::size_t removed = 0;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (!name.ends_with(LOCK_SUFFIX)) continue;
        const std::string_view token = std::string_view(name).substr(0, name.size() - LOCK_SUFFIX.size());
        if (!is_writer_token(token) || token == writer_token()) continue;
        const int fd = ::open(it->path().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) continue;
        // Removed only under the exclusive lock, and only while the name is still this file's.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && still_named(fd, it->path()) && ::unlink(it->path().c_str()) == 0)
            ++removed;
        ::close(fd);
    }
    return removed;
}

}  // namespace velto::platform
