// Whole-file downloads with retries, and files moved into place only once they are complete.
#pragma once

#include "net/http_client.hpp"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace velto::net {

/// The largest file a download keeps; a body of exactly this many bytes is accepted.
inline constexpr std::size_t DOWNLOAD_BODY_LIMIT = 26'214'400;
/// How many times a download is tried before it gives up.
inline constexpr int DOWNLOAD_TRIES = 4;

/// The body, nothing when the server says there is no such file (403, 404, 410), or an error text:
/// "cancelled", "file is too large", "status N" or "gave up after 4 tries: <last error>".
using DownloadResult = std::expected<std::optional<std::string>, std::string>;
/// Blocks the calling thread for a while; tests hand in one that records the waits.
using DownloadSleep = std::function<void(std::chrono::milliseconds)>;

/// GETs `address` with up to four tries. A transport failure, 429 or 5xx is tried again after the
/// server's retry time (at most 120 s) or a back-off of 500 ms doubled per try plus a jitter below
/// 250 ms. `cancel` is read before each try only.
DownloadResult download_with_retry(HttpGet& http, std::string_view address, const std::atomic<bool>& cancel,
                                   const DownloadSleep& sleep);

/// Writes `bytes` to `path` through a sibling file whose extension is "part" (".part" appended
/// when the name has none), creating missing folders first, then moves it onto `path`. A failed
/// move removes the part file. Returns the file system's error text on failure.
std::expected<void, std::string> write_file_atomic(const std::filesystem::path& path, std::string_view bytes);

}  // namespace velto::net
