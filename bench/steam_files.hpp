// Steam folders for the tests and the benchmarks: library lists and app manifests on disk.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace velto::bench {

/// Writes `text` to `path`, creating the folders above it.
void write_file(const std::filesystem::path& path, std::string_view text);

/// An app manifest's text with the usual keys; an empty value leaves its key out.
std::string manifest_text(std::string_view app_id, std::string_view name, std::string_view state_flags = "4",
                          std::string_view install_dir = "Game", std::string_view size = "1000");

/// Writes "<library>/steamapps/appmanifest_<id>.acf" for app `id`.
void write_manifest(const std::filesystem::path& library, std::uint32_t id, std::string_view name,
                    std::string_view state_flags = "4");

}  // namespace velto::bench
