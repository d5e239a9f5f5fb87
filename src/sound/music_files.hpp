// Finding the music in the chosen folder, and the shuffled order a cycle plays it in.
#pragma once

#include <filesystem>
#include <vector>

namespace velto::sound {

/// Whether the file's extension, lower-cased, is mp3, flac, ogg, wav or m4a. A name whose only dot
/// is its first character has no extension.
bool is_music_file(const std::filesystem::path& path);

/// The deepest level a walk enters: the chosen folder is depth 0, so music three folders below it is
/// found and a fourth folder is not searched.
inline constexpr int MAX_MUSIC_DEPTH = 3;

/// Appends the music files under `folder` to `files`, in path order, depth first, following links.
/// Unreadable folders and entries are skipped.
void collect_music_files(const std::filesystem::path& folder, int depth, std::vector<std::filesystem::path>& files);

/// Puts `files` in a uniformly random order, from a generator seeded afresh for this shuffle.
void shuffle_playlist(std::vector<std::filesystem::path>& files);

}  // namespace velto::sound
