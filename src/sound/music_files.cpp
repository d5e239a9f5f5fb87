// The music folder walk and the playlist shuffle.
#include "sound/music_files.hpp"

#include <algorithm>
#include <array>
#include <random>
#include <string_view>

namespace velto::sound {

// Finds music by file extension, walks a folder tree to gather it, and shuffles the result. The
// walk calls itself for each subfolder and appends to one shared list, so a caller passes depth 0
// and gets sorted paths that shuffle_playlist can then reorder in place. File system errors are
// not reported: they only make the list shorter.
bool is_music_file(const std::filesystem::path& path) {
    static constexpr std::array<std::string_view, 5> EXTENSIONS{"mp3", "flac", "ogg", "wav", "m4a"};
    const std::string name = path.filename().string();
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return false;
    std::string extension = name.substr(dot + 1);
    for (char& c : extension) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return std::ranges::find(EXTENSIONS, extension) != EXTENSIONS.end();
}

void collect_music_files(const std::filesystem::path& folder, int depth, std::vector<std::filesystem::path>& files) {
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    if (ec) return;
    std::vector<std::filesystem::path> entries;
    for (const std::filesystem::directory_iterator end; it != end; it.increment(ec)) {
        // A failure part-way ends the listing, but the entries gathered so far are still used.
        if (ec) break;
        entries.push_back(it->path());
    }
    // Directories are listed in no particular order, so sorting is what makes the walk's result
    // repeatable.
    std::ranges::sort(entries);
    for (const auto& entry : entries) {
        const auto status = std::filesystem::status(entry, ec);  // follows links
        if (ec) continue;
        if (std::filesystem::is_directory(status)) {
            // The limit also ends loops made by links: a link to the chosen folder inside itself
            // is entered at depths 1, 2 and 3, then no further, though its files are then listed
            // more than once. The test is for equality, so a walk must not start deeper than
            // MAX_MUSIC_DEPTH.
            if (depth != MAX_MUSIC_DEPTH) collect_music_files(entry, depth + 1, files);
        } else if (is_music_file(entry)) {
            files.push_back(entry);
        }
    }
}

void shuffle_playlist(std::vector<std::filesystem::path>& files) {
    std::random_device seed;
    std::mt19937_64 random(seed());
    // Fisher-Yates from the last position down to the second.
    for (std::size_t i = files.size(); i > 1; --i) {
        std::uniform_int_distribution<std::size_t> pick(0, i - 1);
        std::swap(files[i - 1], files[pick(random)]);
    }
}

}  // namespace velto::sound
