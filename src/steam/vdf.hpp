// Reading Valve's key-value text (VDF), the format of Steam's library list and app manifests.
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace velto::steam {

struct VdfNode;

/// The children of a block, in file order; keys may repeat.
using VdfBlock = std::vector<VdfNode>;

/// A node's value: a text (possibly empty) or a block of child nodes.
struct VdfValue {
    std::variant<std::string, VdfBlock> content;

    const std::string* text() const { return std::get_if<std::string>(&content); }
    const VdfBlock* block() const { return std::get_if<VdfBlock>(&content); }
};

/// One key, exactly as written once escapes are resolved, with its value.
struct VdfNode {
    std::string key;
    VdfValue value;
};

/// Blocks may nest this many levels deep; a deeper file is refused rather than read with
/// unbounded recursion.
inline constexpr std::size_t VDF_MAX_DEPTH = 64;

/// Parses a whole file. On success the result is always a block holding the top-level nodes; on
/// failure it is one of the reader's error texts and there is no partial tree.
std::expected<VdfValue, std::string> parse_vdf(std::string_view text);

/// The value of the first direct child of a block whose key equals `key` with ASCII letters
/// compared without regard to case; nothing for a text or when no child matches.
const VdfValue* vdf_find_key(const VdfValue& value, std::string_view key);

}  // namespace velto::steam
