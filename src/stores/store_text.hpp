// Small helpers that the store readers share: text files, UTF-8 checks and JSON members.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "net/http_client.hpp"
#include "stores/store_game.hpp"

#include <expected>

#include <nlohmann/json_fwd.hpp>

namespace velto::stores {

/// The length of the well-formed UTF-8 sequence at `text[at]`, or 0 when the bytes there are not one.
std::size_t utf8_sequence_length(std::string_view text, std::size_t at);

/// Manifests, info files and configurations are a few kilobytes; anything past this is not one.
inline constexpr std::size_t MAX_STORE_FILE_BYTES = 16 * 1024 * 1024;

/// The whole file's bytes, or none when it cannot be read or is over MAX_STORE_FILE_BYTES.
std::optional<std::string> read_file_bytes(const std::filesystem::path& path);

/// The whole file as text when it can be read and is well-formed UTF-8.
std::optional<std::string> read_text_file(const std::filesystem::path& path);

/// The member `name` of `object` when `object` is an object and the member a string; else null.
const std::string* json_string_member(const nlohmann::json& object, const char* name);

/// "<store> answered with an error (status N)."
std::string store_status_error(std::string_view store, int status);

/// A token answer of Epic or GOG: `rejected` for 400 and 401, the tokens for a 200 that carries
/// both, and the status error otherwise. A body that is not JSON counts as no value.
std::expected<SignInTokens, std::string> read_token_answer(const net::HttpResponse& answer, std::string_view store,
                                                           std::string_view rejected);

}  // namespace velto::stores
