// Profiles: the people who share the library, and which of them is current.
#pragma once

#include "storage/db.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velto::storage {

struct Profile {
    std::int64_t id = 0;
    std::string name;
    bool operator==(const Profile&) const = default;
};

/// Every profile, by id.
Result<std::vector<Profile>> list_profiles(Connection& conn);

/// The current profile's id as the settings say (1 when never chosen); it may name no profile.
Result<std::int64_t> current_profile_id(Connection& conn);

/// Makes `id` current; does not check that it exists.
Status set_current_profile(Connection& conn, std::int64_t id);

/// Adds a profile under a unique form of `name`; does not make it current.
Result<Profile> add_profile(Connection& conn, std::string_view name);

/// Renames a profile to a unique form of `name` (its own row does not count as a clash); returns the
/// name stored. An id that does not exist changes nothing.
Result<std::string> rename_profile(Connection& conn, std::int64_t id, std::string_view name);

/// Removes a profile with its own data; the last profile is never removed (false). When the
/// current profile goes, the one with the lowest id left becomes current.
Result<bool> remove_profile(Connection& conn, std::int64_t id);

/// The lowest profile id.
Result<std::int64_t> first_profile_id(Connection& conn);

/// `name` trimmed ("Player" when empty), followed by " 2", " 3" ... while another profile has it.
/// The profile `except`, when given, does not count as a clash.
Result<std::string> unique_profile_name(Connection& conn, std::string_view name,
                                        std::optional<std::int64_t> except = std::nullopt);

}  // namespace velto::storage
