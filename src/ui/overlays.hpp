// Which overlay takes the input actions: the UI state's `overlay` record.
#pragma once

#include <cstdint>

namespace velto::ui {

/// A tag naming the overlay that is open, with one payload word: the game id for `Details` and
/// `Screenshots` (the screenshot viewer keeps the id of the details screen it came from); the other
/// kinds leave it 0. `None` sends the actions to the grid and home row, or to the Manage table.
struct OverlayKind {
    enum Tag : std::uint64_t {
        None = 0,
        Details = 1,
        Screenshots = 2,
        Keyboard = 3,
        About = 4,
        Settings = 5,
        FoundPrograms = 6,
        Menu = 7,
        CoverPicker = 8,
    };

    Tag tag = None;
    std::int64_t payload = 0;

    bool operator==(const OverlayKind&) const = default;
};

}  // namespace velto::ui
