// Smart-collection rules and the JSON text they are stored as.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velto::storage {

/// The filter rules of a smart collection; an absent field sets no condition.
struct Rules {
    std::optional<std::string> status{};      ///< "unplayed" (also no status), "playing", "beaten", "gave_up"
    std::optional<std::int64_t> min_stars{};
    std::optional<std::string> tag{};         ///< one tag the game's tag list must hold
    std::optional<std::string> developer{};   ///< matched exactly
    std::optional<std::int64_t> year_from{};  ///< inclusive
    std::optional<std::int64_t> year_to{};    ///< inclusive
    std::optional<std::string> controller{};  ///< "full" only full support; anything else full or partial
    std::optional<std::string> deck{};        ///< "verified" only Verified; anything else Verified or Playable
    bool never_played = false;

    bool operator==(const Rules&) const = default;
};

/// The compact JSON object holding all nine keys in declaration order; cannot fail.
std::string write_collection_rules(const Rules& rules);

/// Reads a stored rules text strictly; any text it does not accept gives the default Rules (no
/// conditions). Unknown keys are skipped with their values.
Rules parse_collection_rules(std::string_view text);

}  // namespace velto::storage
