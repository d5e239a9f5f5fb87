// Checks of a window as a person sees it; see window_checks.hpp.
#include "window_checks.hpp"

#include "ui/table_cell_texts.hpp"

#include <QAccessible>
#include <QColor>
#include <QFontMetricsF>
#include <QGuiApplication>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace velto::testing {

std::string text(const QRectF& r) { return fmt::format("({}, {}) {} × {}", r.x(), r.y(), r.width(), r.height()); }

Shown shown(QQuickItem* item) {
    Shown s;
    s.rect = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    s.visible = s.rect;
    for (QQuickItem* up = item->parentItem(); up != nullptr; up = up->parentItem()) {
        if (!up->clip()) continue;
        s.visible &= up->mapRectToScene(QRectF(0, 0, up->width(), up->height()));
        // The grid's rows, the table's header that moves sideways with them and the home cards past
        // the strip's edge are scrolled content too.
        if (up->inherits("QQuickFlickable") || up->objectName() == QLatin1String("gameGridClip") ||
            up->objectName() == QLatin1String("gridArea") || up->objectName() == QLatin1String("playHomeView"))
            s.scrolled = true;
    }
    return s;
}

namespace {

/// Whether the item is a delegate that its list keeps for reuse: such an item is neither drawn nor
/// hidden, and the list does not find it at its place.
bool kept_for_reuse(QQuickItem* item) {
    QQuickItem* content = item->parentItem();
    QQuickItem* view = content != nullptr ? content->parentItem() : nullptr;
    if (view == nullptr || !view->inherits("QQuickItemView") || view->property("contentItem").value<QQuickItem*>() != content)
        return false;
    QQuickItem* found = nullptr;
    QMetaObject::invokeMethod(view, "itemAt", Q_RETURN_ARG(QQuickItem*, found), Q_ARG(qreal, item->x() + item->width() / 2),
                              Q_ARG(qreal, item->y() + item->height() / 2));
    return found != item;
}

}  // namespace

/// Visible to a person: shown, on every level, not faded out and not in a delegate that its list
/// keeps for reuse.
bool on_screen(QQuickItem* item) {
    if (!item->isVisible()) return false;
    for (QQuickItem* up = item; up != nullptr; up = up->parentItem())
        if (up->opacity() <= 0 || kept_for_reuse(up)) return false;
    return true;
}

void walk_items(QQuickItem* item, const std::function<void(QQuickItem*)>& visit) {
    visit(item);
    for (QQuickItem* child : item->childItems()) walk_items(child, visit);
}

bool is_control(QQuickItem* item) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(item);
    if (accessible == nullptr) return false;
    switch (accessible->role()) {
    case QAccessible::Button:
    case QAccessible::ListItem:
    case QAccessible::CheckBox:
    case QAccessible::EditableText:
    case QAccessible::PageTab:
    case QAccessible::ComboBox: return true;
    default: return false;
    }
}

/// Every control that shows lies inside the window, whole unless it is scrolled content; what a
/// scrolling area shows of its content lies inside the window as well.
::testing::AssertionResult controls_inside(QQuickWindow& window) {
    const QRectF bounds(0, 0, window.width(), window.height());
    const auto inside = [&](const QRectF& r) { return bounds.adjusted(-0.5, -0.5, 0.5, 0.5).contains(r); };
    std::vector<std::string> faults;
    walk_items(window.contentItem(), [&](QQuickItem* item) {
        if (!on_screen(item) || !is_control(item) || item->width() <= 0 || item->height() <= 0) return;
        const Shown s = shown(item);
        const bool cut = !s.scrolled && (s.visible.width() < s.rect.width() - 0.5 || s.visible.height() < s.rect.height() - 0.5);
        if (cut || (!s.visible.isEmpty() && !inside(s.visible)) || (!s.scrolled && !inside(s.rect)))
            faults.push_back(fmt::format("{} \"{}\" at {}, shown {}", item->metaObject()->className(),
                                         QAccessible::queryAccessibleInterface(item)->text(QAccessible::Name).toStdString(),
                                         text(s.rect), text(s.visible)));
    });
    if (faults.empty()) return ::testing::AssertionSuccess();
    auto failure = ::testing::AssertionFailure() << faults.size() << " controls outside the window or cut:";
    for (const std::string& fault : faults) failure << "\n  " << fault;
    return failure;
}

void PaintOrder::add(QQuickItem* item) {
    if (!item->isVisible() || item->opacity() <= 0 || kept_for_reuse(item)) return;
    QList<QQuickItem*> children = item->childItems();
    std::stable_sort(children.begin(), children.end(), [](QQuickItem* a, QQuickItem* b) { return a->z() < b->z(); });
    for (QQuickItem* child : children)
        if (child->z() < 0) add(child);
    const std::size_t own = items.size();
    items.push_back(item);
    for (QQuickItem* child : children)
        if (child->z() >= 0) add(child);
    span[item] = {own, items.size() - 1};
}

namespace {

/// Whether the item draws anything at this point of the window: a rectangle its fill or border, a
/// text the box of its lines, an image or drawing its whole box, inside every clip above it.
bool paints_at(QQuickItem* item, QPointF point) {
    if (!item->flags().testFlag(QQuickItem::ItemHasContents)) return false;
    for (QQuickItem* up = item->parentItem(); up != nullptr; up = up->parentItem())
        if (up->clip() && !up->contains(up->mapFromScene(point))) return false;
    const QPointF p = item->mapFromScene(point);
    if (!QRectF(0, 0, item->width(), item->height()).contains(p)) return false;
    if (item->inherits("QQuickRectangle")) {
        if (item->property("color").value<QColor>().alpha() > 0) return true;
        const QObject* border = item->property("border").value<QObject*>();
        const double width = border != nullptr ? border->property("width").toDouble() : 0;
        if (width <= 0 || border->property("color").value<QColor>().alpha() == 0) return false;
        return p.x() < width || p.y() < width || p.x() > item->width() - width || p.y() > item->height() - width;
    }
    if (item->inherits("QQuickText")) {
        if (item->property("text").toString().isEmpty()) return false;
        const double w = item->property("contentWidth").toDouble();
        const double h = item->property("contentHeight").toDouble();
        const int horizontal = item->property("effectiveHorizontalAlignment").toInt();
        const int vertical = item->property("verticalAlignment").toInt();
        const double x = horizontal & Qt::AlignRight ? item->width() - w : horizontal & Qt::AlignHCenter ? (item->width() - w) / 2 : 0;
        const double y = vertical & Qt::AlignBottom ? item->height() - h : vertical & Qt::AlignVCenter ? (item->height() - h) / 2 : 0;
        return QRectF(x, y, w, h).contains(p);
    }
    return true;
}

}  // namespace

/// The overlay in front, whose card holds the controls a person can reach, or the main view when no
/// overlay is open.
QQuickItem* front_layer(const PaintOrder& order, QQuickWindow& window) {
    QQuickItem* front = window.contentItem();
    for (QQuickItem* item : order.items)
        if (item->property("focus_holder").isValid() || item->objectName() == QLatin1String("settingsDialog")) front = item;
    return front;
}

bool inside_of(QQuickItem* item, QQuickItem* ancestor) {
    for (QQuickItem* up = item; up != nullptr; up = up->parentItem())
        if (up == ancestor) return true;
    return false;
}

/// What is drawn over the item at any of these points of the window: nothing, or the first thing found.
std::optional<std::string> covered_at(QQuickItem* item, const std::vector<QPointF>& points, const PaintOrder& order) {
    const auto placed = order.span.find(item);
    if (placed == order.span.end()) return std::nullopt;
    for (const QPointF point : points) {
        for (std::size_t i = placed->second.second + 1; i < order.items.size(); ++i) {
            QQuickItem* above = order.items[i];
            // The focus ring stands out past its tile by design, a few pixels into the gap to the next.
            if (above->objectName() == QLatin1String("selectionRing") || above->objectName() == QLatin1String("homeCardRing"))
                continue;
            if (paints_at(above, point))
                return fmt::format("{} \"{}\" at ({}, {})", above->metaObject()->className(), above->objectName().toStdString(),
                                   point.x(), point.y());
        }
    }
    return std::nullopt;
}

/// What is drawn over the part of the item that shows, at nine points spread over it.
std::optional<std::string> covered(QQuickItem* item, const QRectF& visible, const PaintOrder& order) {
    if (visible.isEmpty()) return std::nullopt;
    std::vector<QPointF> points;
    for (const double fx : {0.15, 0.5, 0.85})
        for (const double fy : {0.15, 0.5, 0.85})
            points.emplace_back(visible.left() + fx * visible.width(), visible.top() + fy * visible.height());
    return covered_at(item, points, order);
}

std::string name_of(QQuickItem* item) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(item);
    const QString name = accessible != nullptr ? accessible->text(QAccessible::Name) : QString();
    return fmt::format("{} \"{}\"", item->metaObject()->className(), (name.isEmpty() ? item->objectName() : name).toStdString());
}

/// Every control in the front layer that shows is drawn over by nothing, wherever it shows.
::testing::AssertionResult controls_uncovered(QQuickWindow& window) {
    const PaintOrder order(window.contentItem());
    QQuickItem* front = front_layer(order, window);
    std::vector<std::string> faults;
    for (QQuickItem* item : order.items) {
        if (!is_control(item) || !inside_of(item, front) || item->width() <= 0 || item->height() <= 0) continue;
        if (const auto over = covered(item, shown(item).visible, order))
            faults.push_back(fmt::format("{} under {}", name_of(item), *over));
    }
    if (faults.empty()) return ::testing::AssertionSuccess();
    auto failure = ::testing::AssertionFailure() << faults.size() << " controls under another element:";
    for (const std::string& fault : faults) failure << "\n  " << fault;
    return failure;
}

QQuickItem* descendant(QQuickItem* item, const QString& name) {
    if (item->objectName() == name) return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = descendant(child, name)) return found;
    return nullptr;
}

/// The open overlay's card holds all its texts: none runs into the card's margins or past them.
::testing::AssertionResult texts_inside_card(QQuickWindow& window) {
    QQuickItem* card = nullptr;
    for (const char* name : {"menuCard", "keyboardCard", "detailsPanel"}) {
        QQuickItem* found = descendant(window.contentItem(), QString::fromLatin1(name));
        if (found != nullptr && on_screen(found)) card = found;
    }
    if (card == nullptr) return ::testing::AssertionFailure() << "no card shows";
    // Every card keeps 24 px clear inside its edges; half of that is room enough for a text's line box.
    const QRectF whole = shown(card).rect;
    const double margin = 12 * whole.width() / card->width() - 0.5;
    const QRectF edges = whole.adjusted(margin, margin, -margin, -margin);
    std::vector<std::string> faults;
    walk_items(card, [&](QQuickItem* item) {
        if (!on_screen(item) || !item->inherits("QQuickText") || item->property("text").toString().isEmpty()) return;
        const Shown s = shown(item);
        if (!s.scrolled && !edges.contains(s.rect)) faults.push_back(fmt::format("{} at {}", name_of(item), text(s.rect)));
    });
    if (faults.empty()) return ::testing::AssertionSuccess();
    auto failure = ::testing::AssertionFailure() << faults.size() << " texts outside the card at " << text(edges) << ":";
    for (const std::string& fault : faults) failure << "\n  " << fault;
    return failure;
}

/// The items that wear the focus now: the selected tile or home card, the focused button, menu row
/// or key.
std::vector<QQuickItem*> focused_items(QQuickWindow& window) {
    std::vector<QQuickItem*> found;
    walk_items(window.contentItem(), [&](QQuickItem* item) {
        if (!on_screen(item)) return;
        for (const char* name : {"selected", "focused"}) {
            const QVariant value = item->property(name);
            if (value.isValid() && value.typeId() == QMetaType::Bool && value.toBool()) found.push_back(item);
        }
    });
    return found;
}

/// The focus is on something, and all of it shows inside the window: a tile's or a home card's
/// ring, anything else whole.
::testing::AssertionResult focus_inside(QQuickWindow& window) {
    const PaintOrder order(window.contentItem());
    std::vector<QQuickItem*> focused = focused_items(window);
    // The selected tile stays selected under an overlay, where no one expects to see it.
    std::erase_if(focused, [&, front = front_layer(order, window)](QQuickItem* item) { return !inside_of(item, front); });
    if (focused.empty()) return ::testing::AssertionFailure() << "nothing wears the focus";
    const QRectF bounds = QRectF(0, 0, window.width(), window.height()).adjusted(-0.5, -0.5, 0.5, 0.5);
    for (QQuickItem* item : focused) {
        // A tile's ring is drawn by its row, over all the row's tiles.
        auto* ring = item->property("ring").value<QQuickItem*>();
        if (ring == nullptr) ring = descendant(item, QStringLiteral("selectionRing"));
        if (ring == nullptr) ring = descendant(item, QStringLiteral("homeCardRing"));
        const Shown s = shown(ring != nullptr ? ring : item);
        const auto near = [](const QRectF& a, const QRectF& b) {
            return std::abs(a.left() - b.left()) < 0.5 && std::abs(a.top() - b.top()) < 0.5 &&
                   std::abs(a.right() - b.right()) < 0.5 && std::abs(a.bottom() - b.bottom()) < 0.5;
        };
        if (!near(s.visible, s.rect) || !bounds.contains(s.rect))
            return ::testing::AssertionFailure() << item->metaObject()->className() << " wears the focus at " << text(s.rect)
                                                 << " but shows " << text(s.visible);
        if (const auto over = covered(item, shown(item).visible, order))
            return ::testing::AssertionFailure() << name_of(item) << " wears the focus under " << *over;
        if (ring != nullptr) {
            // The ring is a frame: the middle of each of its sides.
            const QRectF r = s.rect.adjusted(1.5, 1.5, -1.5, -1.5);
            const std::vector<QPointF> sides = {{r.left(), r.center().y()}, {r.right(), r.center().y()},
                                                {r.center().x(), r.top()}, {r.center().x(), r.bottom()}};
            if (const auto over = covered_at(ring, sides, order))
                return ::testing::AssertionFailure() << "the focus ring of " << name_of(item) << " is under " << *over;
        }
    }
    return ::testing::AssertionSuccess();
}

bool only_ellipsis_left(const QString& text, const QFont& font, double room) {
    if (text.isEmpty()) return false;
    const QFontMetricsF metrics(font);
    if (metrics.horizontalAdvance(text) <= room + 0.5) return false;
    // The text engine keeps whole characters that fit beside the ellipsis; a single character is
    // drawn as it is, or not at all.
    const double first = metrics.horizontalAdvance(text.left(text.at(0).isHighSurrogate() ? 2 : 1));
    return text.size() > 1 ? room < metrics.horizontalAdvance(QChar(0x2026)) + first : room < first - 0.5;
}

std::vector<std::string> bare_ellipses(QQuickWindow& window) {
    std::vector<std::string> found;
    walk_items(window.contentItem(), [&](QQuickItem* item) {
        if (!on_screen(item) || item->width() <= 0) return;
        if (item->inherits("QQuickText")) {
            const QString words = item->property("text").toString();
            if (item->property("elide").toInt() == Qt::ElideNone || item->property("lineCount").toInt() > 1) return;
            const double room = item->width() - item->property("leftPadding").toDouble() - item->property("rightPadding").toDouble();
            if (only_ellipsis_left(words, item->property("font").value<QFont>(), room))
                found.push_back(fmt::format("{}: \"{}\" in {} px", name_of(item), words.toStdString(), room));
            return;
        }
        if (!item->inherits("velto::ui::TableCellTexts")) return;
        const QStringList texts = item->property("texts").toStringList();
        const QVariantList widths = item->property("column_widths").toList();
        QFont font = QGuiApplication::font();
        font.setPixelSize(ui::TableCellTexts::FONT_PIXELS);
        for (int cell = 0; cell < std::min<int>(texts.size(), widths.size()); ++cell) {
            const double room = widths[cell].toDouble() - (cell == ui::TableCellTexts::CENTRED_CELL ? 0 : ui::TableCellTexts::END_GAP);
            if (only_ellipsis_left(texts[cell], font, room))
                found.push_back(fmt::format("table cell {}: \"{}\" in {} px", cell, texts[cell].toStdString(), room));
        }
    });
    return found;
}

std::vector<std::string> wider_than_their_view(QQuickWindow& window) {
    std::vector<std::string> found;
    walk_items(window.contentItem(), [&](QQuickItem* box) {
        // The game grid's list is a table that may scroll sideways; a box that scrolls nothing
        // has no view to be wider than.
        if (!box->inherits("QQuickFlickable") || box->inherits("QQuickItemView") || !on_screen(box) || box->width() <= 0) return;
        const double view = box->width();
        const double content = box->property("contentWidth").toDouble();
        if (content > view + 0.5) {
            found.push_back(fmt::format("{} scrolls sideways: {} px of content in a view {} px wide", name_of(box), content, view));
            return;
        }
        auto* inner = box->property("contentItem").value<QQuickItem*>();
        if (inner == nullptr) return;
        // What a scrolling box inside shows is that box's own to fit.
        const std::function<void(QQuickItem*)> visit = [&](QQuickItem* item) {
            if (!on_screen(item)) return;
            const bool words = item->inherits("QQuickText") && !item->property("text").toString().isEmpty();
            if ((words || is_control(item)) && item->width() > 0) {
                QRectF drawn = item->mapRectToItem(inner, QRectF(0, 0, item->width(), item->height()));
                // A text draws its lines, from its left edge unless it is aligned otherwise.
                if (words && item->property("effectiveHorizontalAlignment").toInt() == Qt::AlignLeft)
                    drawn.setWidth(std::min(drawn.width(), item->property("contentWidth").toDouble()));
                if (drawn.right() > view + 0.5)
                    found.push_back(fmt::format("{} at {} runs past the right edge of {}, {} px wide", name_of(item),
                                                text(drawn), name_of(box), view));
            }
            if (item->inherits("QQuickFlickable")) return;
            for (QQuickItem* child : item->childItems()) visit(child);
        };
        for (QQuickItem* child : inner->childItems()) visit(child);
    });
    return found;
}

}  // namespace velto::testing
