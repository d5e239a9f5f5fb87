// Writer locks with flock: the writer holds a shared lock on its own file; a cleaner that can take
// the exclusive lock knows the writer is gone, and removes the file only while it holds that lock.
// The writer makes its file under another name, locks it, then moves it to its name, so that the
// name never stands for a file that is not locked yet.
#include "platform/writer_locks.hpp"

#include <fmt/format.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <mutex>
#include <random>
#include <system_error>

namespace velto::platform {

namespace {

constexpr std::string_view LOCK_SUFFIX = ".lock";
// A lock file being made: locked, not yet under its name.
constexpr std::string_view NEW_SUFFIX = ".new";
constexpr int HOLD_TRIES = 8;

std::string errno_text(int error) { return std::error_code(error, std::generic_category()).message(); }

std::filesystem::path lock_path(const std::filesystem::path& folder, std::string_view token,
                                std::string_view suffix = LOCK_SUFFIX) {
    return folder / (std::string(token) + std::string(suffix));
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
    std::map<std::filesystem::path, int> folders;  // each folder's locked descriptor, open until the process ends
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
    const std::filesystem::path path = lock_path(folder, writer_token());
    if (const auto found = locks.folders.find(folder); found != locks.folders.end()) {
        if (still_named(found->second, path)) return {};
        // Removed or replaced under this process: a file nobody holds at that name would tell
        // another writer that this one has ended.
        ::close(found->second);
        locks.folders.erase(found);
    }
    std::error_code made;
    std::filesystem::create_directories(folder, made);
    if (made) return std::unexpected(made.message());
    const std::filesystem::path fresh = lock_path(folder, writer_token(), NEW_SUFFIX);
    for (int tries = 0; tries < HOLD_TRIES; ++tries) {
        const int fd = ::open(fresh.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd < 0) return std::unexpected(errno_text(errno));
        int locked = 0;
        do {
            locked = ::flock(fd, LOCK_SH);
        } while (locked != 0 && errno == EINTR);
        if (locked != 0) {
            const int error = errno;
            ::close(fd);
            ::unlink(fresh.c_str());
            return std::unexpected(errno_text(error));
        }
        if (::rename(fresh.c_str(), path.c_str()) != 0) {
            const int error = errno;
            ::close(fd);
            if (error == ENOENT) continue;  // a cleaner took the file before it was locked
            ::unlink(fresh.c_str());
            return std::unexpected(errno_text(error));
        }
        if (still_named(fd, path)) {
            locks.folders.emplace(folder, fd);
            return {};
        }
        ::close(fd);
    }
    return std::unexpected(std::string("the lock file kept being removed"));
}

WriterState writer_state(const std::filesystem::path& folder, std::string_view token) {
    if (token == writer_token()) return WriterState::Running;
    const std::filesystem::path path = lock_path(folder, token);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return WriterState::Unknown;
    WriterState state = WriterState::Unknown;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        // Only the file still at the name speaks for the writer: one it replaced is let go of.
        if (still_named(fd, path)) state = WriterState::Ended;
    } else if (errno == EWOULDBLOCK) {
        state = WriterState::Running;
    }
    ::close(fd);
    return state;
}

std::size_t remove_ended_writer_locks(const std::filesystem::path& folder) {
    std::size_t removed = 0;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        const std::string_view suffix = name.ends_with(LOCK_SUFFIX) ? LOCK_SUFFIX : NEW_SUFFIX;
        if (!name.ends_with(suffix)) continue;
        const std::string_view token = std::string_view(name).substr(0, name.size() - suffix.size());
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
