// Downloads: one GET per try, classified by status; the waits between tries come from the caller.
#include "net/download.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <fstream>
#include <system_error>

namespace velto::net {

namespace {

// Fetches a body into memory with a limited number of tries, and separately puts bytes on disk
// through a temporary file. download_with_retry has three outcomes: the body, an empty optional
// when the server answers 403, 404 or 410, or an error text. Failed requests, 429 and 5xx lead to
// another try, after a wait from back_off or from the server, capped by this constant.
constexpr std::chrono::seconds MAX_SERVER_WAIT{120};

// 500 ms shifted left by the tries already made, plus the clock's nanoseconds modulo 250 as ms.
std::chrono::milliseconds back_off(int tries_made) {
    const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    std::chrono::milliseconds jitter{0};
    if (since_epoch.count() >= 0) {
        // The remainder spreads clients that failed together: 123,456,789 ns gives 39 ms.
        const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count() % 1'000'000'000;
        jitter = std::chrono::milliseconds(nanos % 250);
    }
    // Without the jitter of 0 to 249 ms, the waits are 500, 1000 and 2000 ms for 0, 1 and 2
    // earlier tries.
    return std::chrono::milliseconds(500LL << tries_made) + jitter;
}

}  // namespace

DownloadResult download_with_retry(HttpGet& http, std::string_view address, const std::atomic<bool>& cancel,
                                   const DownloadSleep& sleep) {
    std::string last_error;
    for (int tries = 0; tries < DOWNLOAD_TRIES;) {
        // Read before each try, so a cancel during a wait takes effect before the next request.
        if (cancel.load()) return std::unexpected(std::string("cancelled"));
        const auto wait = back_off(tries);
        // One byte over the limit tells a too-large body from one of exactly the limit.
        auto answer = http.http_get(address, DOWNLOAD_BODY_LIMIT + 1);
        ++tries;
        if (!answer) {
            last_error = std::move(answer.error());
            sleep(wait);
            continue;
        }
        const auto status = answer->status;
        if (status == 403 || status == 404 || status == 410) return std::optional<std::string>{};
        if (status == 200) {
            if (answer->body.size() > DOWNLOAD_BODY_LIMIT) return std::unexpected(std::string("file is too large"));
            return std::optional<std::string>{std::move(answer->body)};
        }
        if (status == 429 || status >= 500) {
            last_error = fmt::format("status {}", status);
            if (answer->retry_after) {
                const auto most = static_cast<std::uint64_t>(MAX_SERVER_WAIT.count());
                // Capped as a plain number before it becomes a duration, so a huge value can't
                // overflow: 5 stays 5 s, 300 becomes 120 s.
                sleep(std::chrono::seconds(std::min(*answer->retry_after, most)));
            } else {
                sleep(wait);
            }
            continue;
        }
        // Other statuses, such as 400, fail at once without another try.
        return std::unexpected(fmt::format("status {}", status));
    }
    return std::unexpected(fmt::format("gave up after {} tries: {}", DOWNLOAD_TRIES, last_error));
}

std::expected<void, std::string> write_file_atomic(const std::filesystem::path& path, std::string_view bytes) {
    std::error_code error;
    if (path.has_parent_path()) {
        std::filesystem::create_directories(path.parent_path(), error);
        if (error) return std::unexpected(error.message());
    }
    // The temporary file sits in the target's own folder, so the rename normally stays within one
    // file system. "a.mp4" and "a" both use "a.part".
    std::filesystem::path part = path;
    if (path.has_extension()) {
        part.replace_extension("part");
    } else {
        part += ".part";
    }
    {
        // The inner block closes the stream before the rename.
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        if (out) out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Brings out buffered write errors while they can still be reported.
        if (out) out.flush();
        if (!out) return std::unexpected(fmt::format("couldn't write {}", part.string()));
    }
    std::filesystem::rename(part, path, error);
    if (error) {
        // Kept apart so that a failed removal doesn't replace the rename's error.
        std::error_code ignored;
        std::filesystem::remove(part, ignored);
        return std::unexpected(error.message());
    }
    return {};
}

}  // namespace velto::net
