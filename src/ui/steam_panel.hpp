// What the Downloads page counts and the cover picker offers: the pictures still missing per kind,
// and one candidate cover.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace velto::ui {

/// The five picture kinds in the order the Downloads page lists them: cover, banner, background,
/// logo, screenshots.
inline constexpr std::size_t PICTURE_KINDS = 5;
inline constexpr std::size_t SCREENSHOT_KIND = 4;

/// For each picture kind, how many pictures the library still lacks.
using ArtCounts = std::array<std::uint64_t, PICTURE_KINDS>;

/// One cover the picker offers: its preview's address and the full-size picture's address.
struct CoverCandidate {
    std::string thumb;
    std::string url;
    bool operator==(const CoverCandidate&) const = default;
};

}  // namespace velto::ui
