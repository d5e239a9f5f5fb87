// Checks of a window as a person sees it: where its items show, which of them are controls, what is
// drawn over them, and whether the controls and the item that wears the focus lie inside the window.
// Any screen's fit test uses them on a running PictureSession's window.
#pragma once

#include <QFont>
#include <QPointF>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRectF>
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace velto::testing {

/// "(x, y) w × h", for messages.
std::string text(const QRectF& r);

/// Where an item shows: its rectangle in the window, and how much of it its clipping ancestors let
/// through. Content of a scrolling area may lie partly or wholly outside its area; anything else that
/// a clip cuts is cut for good.
struct Shown {
    QRectF rect;
    QRectF visible;
    bool scrolled = false;
};

Shown shown(QQuickItem* item);

/// Visible to a person: shown, on every level, not faded out and not in a delegate that its list
/// keeps for reuse.
bool on_screen(QQuickItem* item);

void walk_items(QQuickItem* item, const std::function<void(QQuickItem*)>& visit);

/// The first item named `name` in `item` or under it, or null.
QQuickItem* descendant(QQuickItem* item, const QString& name);

/// Whether the item is something a person uses, by its accessible role: a button, a list item, a
/// check box, a text field, a tab or a choice box.
bool is_control(QQuickItem* item);

/// The class and the accessible name (else the object name) of an item, for messages.
std::string name_of(QQuickItem* item);

/// Every control that shows lies inside the window, whole unless it is scrolled content; what a
/// scrolling area shows of its content lies inside the window as well.
::testing::AssertionResult controls_inside(QQuickWindow& window);

/// The window's items as they are drawn, back to front: an item's own content after its children
/// below zero and before the rest, children by their z and then in order. Hidden and faded-out items
/// and what they hold draw nothing and are left out. Each item's place, and the last place of what
/// it holds.
struct PaintOrder {
    std::vector<QQuickItem*> items;
    std::unordered_map<QQuickItem*, std::pair<std::size_t, std::size_t>> span;

    explicit PaintOrder(QQuickItem* root) { add(root); }

    void add(QQuickItem* item);
};

/// The overlay in front, whose card holds the controls a person can reach, or the main view when no
/// overlay is open.
QQuickItem* front_layer(const PaintOrder& order, QQuickWindow& window);

bool inside_of(QQuickItem* item, QQuickItem* ancestor);

/// What is drawn over the item at any of these points of the window: nothing, or the first thing found.
std::optional<std::string> covered_at(QQuickItem* item, const std::vector<QPointF>& points, const PaintOrder& order);

/// What is drawn over the part of the item that shows, at nine points spread over it.
std::optional<std::string> covered(QQuickItem* item, const QRectF& visible, const PaintOrder& order);

/// Every control in the front layer that shows is drawn over by nothing, wherever it shows.
::testing::AssertionResult controls_uncovered(QQuickWindow& window);

/// The open overlay's card holds all its texts: none runs into the card's margins or past them.
::testing::AssertionResult texts_inside_card(QQuickWindow& window);

/// The items that wear the focus now: those whose `selected` or `focused` holds, such as the selected
/// tile, table row or home card, the focused button, menu row or key.
std::vector<QQuickItem*> focused_items(QQuickWindow& window);

/// The focus is on something, and all of it shows inside the window: a tile's or a home card's
/// ring, anything else whole.
::testing::AssertionResult focus_inside(QQuickWindow& window);

/// Texts that show nothing but "…": cut so short that not one of their characters is left. Every
/// text of one line that shows, and every cell of the Manage table's rows that show: "name: text in
/// a room px wide".
std::vector<std::string> bare_ellipses(QQuickWindow& window);

/// Whether `text` in `font` shows nothing but the ellipsis when cut to `room`.
bool only_ellipsis_left(const QString& text, const QFont& font, double room);

/// Scrolling boxes that scroll sideways though they are not lists, and what runs past the right edge
/// of a box that does not: "box: why".
std::vector<std::string> wider_than_their_view(QQuickWindow& window);

}  // namespace velto::testing
