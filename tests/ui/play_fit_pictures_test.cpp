// Play mode, the details screen, the menu overlay and the on-screen keyboard in every window size from
// the smallest the window allows to 2560 × 1440, and at 3840 × 2160 with a scale factor of 2: each is
// grabbed to a picture for people to look at, and at 640 × 420 and 1280 × 720 each is walked with the
// controller's moves, checking after every move that the focused item and every control that shows
// lie inside the window, uncut and with nothing drawn over them; a screen left open through a resize
// fits the new size; the wheel slides the home cards.
#include "window_pictures.hpp"

#include "screens/dispatcher.hpp"
#include "storage/library.hpp"
#include "ui/ui_state.hpp"
#include "ui/view_metrics.hpp"
#include "ui/visible_range.hpp"

#include <QAccessible>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace velto::testing {
namespace {

using input::Action;

void act(Action action) {
    ui::with_ui_state([&](ui::UiState& s) { screens::dispatch_input_action(s, action); });
}

std::string text(const QRectF& r) { return fmt::format("({}, {}) {} × {}", r.x(), r.y(), r.width(), r.height()); }

/// Where an item shows: its rectangle in the window, and how much of it its clipping ancestors let
/// through. Content of a scrolling area may lie partly or wholly outside its area; anything else that
/// a clip cuts is cut for good.
struct Shown {
    QRectF rect;
    QRectF visible;
    bool scrolled = false;
};

Shown shown(QQuickItem* item) {
    Shown s;
    s.rect = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    s.visible = s.rect;
    for (QQuickItem* up = item->parentItem(); up != nullptr; up = up->parentItem()) {
        if (!up->clip()) continue;
        s.visible &= up->mapRectToScene(QRectF(0, 0, up->width(), up->height()));
        // The grid's rows and the home cards past the strip's edge are scrolled content too.
        if (up->inherits("QQuickFlickable") || up->objectName() == QLatin1String("gameGridClip") ||
            up->objectName() == QLatin1String("playHomeView"))
            s.scrolled = true;
    }
    return s;
}

/// Visible to a person: shown, on every level, and not faded out.
bool on_screen(QQuickItem* item) {
    if (!item->isVisible()) return false;
    for (QQuickItem* up = item; up != nullptr; up = up->parentItem())
        if (up->opacity() <= 0) return false;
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

/// The window's items as they are drawn, back to front: an item's own content after its children
/// below zero and before the rest, children by their z and then in order. Hidden and faded-out items
/// and what they hold draw nothing and are left out. Each item's place, and the last place of what
/// it holds.
struct PaintOrder {
    std::vector<QQuickItem*> items;
    std::unordered_map<QQuickItem*, std::pair<std::size_t, std::size_t>> span;

    explicit PaintOrder(QQuickItem* root) { add(root); }

    void add(QQuickItem* item) {
        if (!item->isVisible() || item->opacity() <= 0) return;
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
};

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

class PlayFit : public ::testing::Test {
protected:
    void SetUp() override {
        QAccessible::setActive(true);
        auto started = PictureSession::start({.games = 300, .play = true});
        ASSERT_TRUE(started.has_value()) << started.error();
        session = std::move(*started);
        ASSERT_TRUE(session->wait_for_library());
        ASSERT_TRUE(session->settle_until([&] { return session->state().home_rows_visible(); }));
    }

    QQuickWindow& window() { return session->window().quick_window(); }

    /// Makes the move and lets the window follow it: the focus and the controls must end up inside.
    void move(Action action, const std::string& what) {
        SCOPED_TRACE(what);
        act(action);
        session->settle_until([&] { return static_cast<bool>(focus_inside(window())); }, std::chrono::seconds(3));
        EXPECT_TRUE(focus_inside(window()));
        EXPECT_TRUE(controls_inside(window()));
        EXPECT_TRUE(controls_uncovered(window()));
    }

    void moves(Action action, int times, const std::string& what) {
        for (int i = 0; i < times; ++i) move(action, fmt::format("{} {}", what, i + 1));
    }

    void open(Action action, const std::function<bool()>& shows) {
        act(action);
        ASSERT_TRUE(session->settle_until(shows));
        session->settle();
    }

    void close(const std::function<bool()>& shows) {
        act(Action::Back);
        ASSERT_TRUE(session->settle_until([&] { return !shows(); }));
        session->settle();
    }

    bool details() { return session->state().details_open(); }
    bool menu() { return session->state().menu_open(); }
    bool keyboard() { return session->state().keyboard_open(); }

    void save(const std::string& name, QSize size) {
        SCOPED_TRACE(name);
        auto saved = session->save(name, size);
        ASSERT_TRUE(saved.has_value()) << saved.error();
    }

    /// Pictures of the four screens at this size, with the focus on the grid's second game.
    void pictures(QSize size) {
        // Named by the picture's own size, so the scaled run does not overwrite the 1920 × 1080 one.
        const QSize drawn = size * window().devicePixelRatio();
        const std::string at = fmt::format("{}x{}", drawn.width(), drawn.height());
        session->resize(size);
        act(Action::First);
        act(Action::Right);
        session->settle();
        save("fit-play-" + at, size);
        open(Action::Details, [&] { return details(); });
        save("fit-details-" + at, size);
        close([&] { return details(); });
        open(Action::Quick, [&] { return menu(); });
        save("fit-menu-" + at, size);
        close([&] { return menu(); });
        open(Action::Search, [&] { return keyboard(); });
        save("fit-keyboard-" + at, size);
        close([&] { return keyboard(); });
    }

    std::unique_ptr<PictureSession> session;
};

TEST_F(PlayFit, PicturesAtEveryWindowSize) {
    for (const QSize size : {QSize(640, 420), QSize(1280, 720), QSize(1366, 768), QSize(1920, 1080), QSize(2560, 1440)})
        pictures(size);
}

// Runs in its own process with QT_SCALE_FACTOR=2 (see CMakeLists.txt): a 4K screen shows the window
// as 1920 × 1080 logical pixels, drawn at twice the density.
TEST_F(PlayFit, At3840x2160WithAScaleFactorOf2) {
    if (window().devicePixelRatio() != 2) GTEST_SKIP() << "runs with QT_SCALE_FACTOR=2";
    pictures({1920, 1080});
    EXPECT_EQ(window().width(), 1920);
}

TEST_F(PlayFit, EveryMoveKeepsTheFocusAndTheControlsInTheWindow) {
    for (const QSize size : {QSize(640, 420), QSize(1280, 720)}) {
        SCOPED_TRACE(fmt::format("{}x{}", size.width(), size.height()));
        session->resize(size);
        act(Action::First);
        session->settle();
        EXPECT_TRUE(controls_inside(window()));
        EXPECT_TRUE(controls_uncovered(window()));

        // Along the first rows, down the grid and up again into the home row, along all its cards.
        moves(Action::Right, 12, "right along the grid");
        moves(Action::Down, 3, "down the grid");
        moves(Action::Up, 4, "up to the home row");
        ASSERT_GE(session->state().home_row_focus(), 0);
        moves(Action::Right, 10, "right along the home row");
        moves(Action::Left, 10, "left along the home row");
        moves(Action::Down, 1, "back down to the grid");
        // Tab and Shift+Tab step through the platforms; each new grid keeps its selection in view.
        moves(Action::NextTab, 2, "Tab to the next platform");
        moves(Action::Down, 2, "down that platform's grid");
        moves(Action::PreviousTab, 2, "Shift+Tab back");

        open(Action::Details, [&] { return details(); });
        EXPECT_TRUE(focus_inside(window()));
        EXPECT_TRUE(controls_inside(window()));
        EXPECT_TRUE(controls_uncovered(window()));
        const int actions = static_cast<int>(session->state().details_actions()->rowCount());
        moves(Action::Right, actions, "right along the details buttons");
        moves(Action::Down, 4, "down the details text");
        moves(Action::Left, actions, "left along the details buttons");
        close([&] { return details(); });

        open(Action::Quick, [&] { return menu(); });
        EXPECT_TRUE(focus_inside(window()));
        moves(Action::Down, 14, "down the menu");
        moves(Action::Up, 14, "up the menu");
        close([&] { return menu(); });

        open(Action::Search, [&] { return keyboard(); });
        EXPECT_TRUE(focus_inside(window()));
        EXPECT_TRUE(controls_inside(window()));
        EXPECT_TRUE(controls_uncovered(window()));
        moves(Action::Right, 11, "right along the keys");
        moves(Action::Down, 5, "down the keys");
        close([&] { return keyboard(); });
    }
}

// A screen left open while the window changes size fits the new size: the menu shows the rows that
// fit around its focus, and the focus stays in view on every screen.
TEST_F(PlayFit, AnOpenScreenFollowsAResize) {
    const struct {
        const char* name;
        Action opens;
        std::function<bool()> shows;
        Action moves;
        int times;
    } screens[] = {
        {"a game's menu, on its last row", Action::Quick, [this] { return menu(); }, Action::Down, 14},
        {"the filters, on their last row", Action::Filter, [this] { return menu(); }, Action::Down, 14},
        {"the details screen, on its last button", Action::Details, [this] { return details(); }, Action::Right, 8},
        {"the keyboard, on its last row", Action::Search, [this] { return keyboard(); }, Action::Down, 6},
    };
    for (const auto& screen : screens) {
        for (const auto& [from, to] : {std::pair{QSize(1280, 720), QSize(640, 420)}, std::pair{QSize(640, 420), QSize(1280, 720)}, std::pair{QSize(1366, 770), QSize(1366, 700)}}) {
            SCOPED_TRACE(fmt::format("{} from {}x{} to {}x{}", screen.name, from.width(), from.height(), to.width(), to.height()));
            session->resize(from);
            open(screen.opens, screen.shows);
            for (int i = 0; i < screen.times; ++i) act(screen.moves);
            session->settle();
            session->resize(to);
            session->settle_until([&] { return static_cast<bool>(focus_inside(window())); }, std::chrono::seconds(3));
            EXPECT_TRUE(focus_inside(window()));
            EXPECT_TRUE(controls_inside(window()));
            EXPECT_TRUE(controls_uncovered(window()));
            EXPECT_TRUE(texts_inside_card(window()));
            close(screen.shows);
        }
    }
}

// In a window too narrow for the home cards, the wheel over them slides the strip a card a notch,
// as far as the last card and back to the first; a move of the focus brings the focused card back.
TEST_F(PlayFit, TheWheelSlidesTheHomeCards) {
    session->resize({960, 720});
    QQuickItem* view = descendant(window().contentItem(), QStringLiteral("playHomeView"));
    QQuickItem* strip = descendant(window().contentItem(), QStringLiteral("playHomeCards"));
    ASSERT_NE(view, nullptr);
    ASSERT_NE(strip, nullptr);
    const double step = 116 * strip->scale();
    const double start = strip->x();
    const auto card_right = [&](int card) { return strip->mapToItem(view, QPointF(card * 116 + 100, 0)).x(); };
    const int cards = session->state().recent_games()->rowCount();
    ASSERT_GT(card_right(cards - 1), view->width()) << "the cards fit; the test needs a row that overflows";
    const auto turn = [&](int notches) {
        const QPointF at = view->mapToScene(QPointF(view->width() / 2, view->height() / 2));
        for (int i = 0; i < std::abs(notches); ++i) {
            QWheelEvent wheel(at, window().mapToGlobal(at.toPoint()), QPoint(), QPoint(0, notches > 0 ? -120 : 120),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(&window(), &wheel);
        }
        session->settle(std::chrono::milliseconds(50));
    };

    turn(1);
    EXPECT_NEAR(strip->x(), start - step, 0.5) << "a notch down slides the strip a card on";
    turn(2 * cards);
    EXPECT_LE(card_right(cards - 1), view->width()) << "the last card comes into view";
    EXPECT_GE(card_right(cards - 1), view->width() - step) << "and the strip stops there";
    const double end = strip->x();
    turn(-1);
    EXPECT_GT(strip->x(), end + 0.5) << "a notch up from the end moves the strip back at once";
    turn(-2 * cards);
    EXPECT_NEAR(strip->x(), start, 0.5) << "back to the first card, and no further";

    turn(cards);
    act(Action::First);
    act(Action::Up);
    ASSERT_TRUE(session->settle_until([&] { return session->state().home_row_focus() == 0; }));
    EXPECT_NEAR(strip->x(), start, 0.5) << "the focus on the first card brings it back";
}

// A description far longer than the panel of a 640 × 420 window: Down brings its last line into
// view, through the description and then the texts above the buttons, and Up goes back to the
// title; the wheel over the description does the same, handing on what the description cannot take.
TEST(PlayFitDetails, ALongTextScrollsIntoViewByKeysAndByTheWheel) {
    auto started = PictureSession::start(
        {.games = 30, .play = true, .prepare = [](const std::filesystem::path& dir) -> std::expected<void, std::string> {
             auto conn = storage::open_library_db(dir / storage::LIBRARY_FILE_NAME);
             if (!conn) return std::unexpected(conn.error().message);
             std::string text;
             for (int line = 1; line <= 40; ++line) text += fmt::format("Sentence {} of a description that runs on. ", line);
             if (auto done = conn->execute("UPDATE games SET description = ?", text); !done)
                 return std::unexpected(done.error().message);
             return {};
         }});
    ASSERT_TRUE(started.has_value()) << started.error();
    PictureSession& session = **started;
    ASSERT_TRUE(session.wait_for_library());
    session.resize({640, 420});
    act(Action::First);
    act(Action::Details);
    ASSERT_TRUE(session.settle_until([&] { return session.state().details_open(); }));
    session.settle();
    QQuickItem* root = session.window().quick_window().contentItem();
    QQuickItem* title = descendant(root, QStringLiteral("detailsTitle"));
    QQuickItem* description = descendant(root, QStringLiteral("detailsDescription"));
    QQuickItem* area = descendant(root, QStringLiteral("detailsDescriptionArea"));
    ASSERT_TRUE(title && description && area);
    const auto whole = [](QQuickItem* item) {
        const Shown s = shown(item);
        return s.visible.top() <= s.rect.top() + 0.5 && s.visible.bottom() >= s.rect.bottom() - 0.5;
    };
    const auto last_line_shows = [&] {
        const Shown s = shown(description);
        return !s.visible.isEmpty() && s.visible.bottom() >= s.rect.bottom() - 0.5;
    };
    ASSERT_TRUE(whole(title));
    ASSERT_FALSE(last_line_shows()) << "the description fits; the test needs one that does not";

    const auto press_until = [&](Action action, const std::function<bool()>& done) {
        for (int i = 0; i < 100 && !done(); ++i) {
            act(action);
            session.settle(std::chrono::milliseconds(20));
        }
        return done();
    };
    EXPECT_TRUE(press_until(Action::Down, last_line_shows)) << "Down reaches the description's last line";
    EXPECT_FALSE(whole(title)) << "the texts above the buttons scrolled too";
    EXPECT_TRUE(press_until(Action::Up, [&] { return whole(title); })) << "Up goes back to the title";

    QElapsedTimer clock;
    clock.start();
    const auto turn_until = [&](const std::function<bool()>& done) {
        for (int i = 0; i < 100 && !done(); ++i) {
            // Over the middle of what shows of the description, wherever the texts have moved it.
            const QPointF at = shown(area).visible.center();
            QWheelEvent wheel(at, session.window().quick_window().mapToGlobal(at.toPoint()), QPoint(), QPoint(0, -120),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            // The list reads the notches' pace from their times, as a person's wheel gives them.
            wheel.setTimestamp(static_cast<quint64>(clock.elapsed()));
            QCoreApplication::sendEvent(&session.window().quick_window(), &wheel);
            session.settle(std::chrono::milliseconds(50));
        }
        return done();
    };
    EXPECT_TRUE(turn_until(last_line_shows)) << "the wheel reaches the description's last line";
}

/// The tiles of the grid's first row, with their cases and decorations, lie inside the row (the
/// selected one grows past it on purpose); and when the tiles are shrunk below `full_width`, the row
/// stands in the middle of the grid, to whole pixels up to one and a half short of it.
::testing::AssertionResult first_row_fits(QQuickWindow& window, double tile_width, double full_width) {
    QQuickItem* first_row = nullptr;
    walk_items(window.contentItem(), [&](QQuickItem* item) {
        const QVariant row = item->property("row_index");
        if (row.isValid() && row.toInt() == 0 && on_screen(item)) first_row = item;
    });
    if (first_row == nullptr) return ::testing::AssertionFailure() << "the first row does not show";
    const QRectF row = shown(first_row).rect.adjusted(-0.5, -0.5, 0.5, 0.5);
    double left = 1e9;
    double right = -1e9;
    std::vector<std::string> faults;
    walk_items(first_row, [&](QQuickItem* tile) {
        if (!tile->property("column").isValid() || !on_screen(tile)) return;
        left = std::min(left, tile->x());
        right = std::max(right, tile->x() + tile->width());
        if (tile->property("selected").toBool()) return;
        walk_items(tile, [&](QQuickItem* part) {
            if (on_screen(part) && part->flags().testFlag(QQuickItem::ItemHasContents) && !row.contains(shown(part).rect))
                faults.push_back(fmt::format("{} of a tile at {}", name_of(part), text(shown(part).rect)));
        });
    });
    if (tile_width < full_width - 1e-6 && std::abs(left - (first_row->width() - right)) > 3)
        faults.push_back(fmt::format("a row of shrunk tiles {} from the left and {} from the right", left, first_row->width() - right));
    if (faults.empty()) return ::testing::AssertionSuccess();
    auto failure = ::testing::AssertionFailure() << "the first row at " << text(row) << ":";
    for (const std::string& fault : faults) failure << "\n  " << fault;
    return failure;
}

// Every art style in the smallest window and at the default size: the first row fits as above, the
// first row's focus ring is neither cut nor covered, nor is any control.
TEST_F(PlayFit, EveryArtStyleFitsItsRows) {
    for (int style = 0; style < 8; ++style) {
        ui::with_ui_state([&](ui::UiState& s) {
            s.app_settings.grid_art = static_cast<std::uint8_t>(style);
            s.window.upgrade()->state().set_grid_art_choice(style);
            ui::relayout_grid(s);
            ui::update_visible_range(s, true);
        });
        const double full_width = ui::view_metrics({.play = true, .art_style = style, .grid_visible_width = 1000}).tile_width;
        for (const QSize size : {QSize(640, 420), QSize(1280, 720)}) {
            SCOPED_TRACE(fmt::format("style {} at {}x{}", style, size.width(), size.height()));
            session->resize(size);
            act(Action::First);
            act(Action::Right);
            const auto fits = [&] { return first_row_fits(window(), session->state().grid_tile_width(), full_width); };
            session->settle_until([&] { return focus_inside(window()) && fits(); }, std::chrono::seconds(3));
            EXPECT_TRUE(fits());
            EXPECT_TRUE(focus_inside(window()));
            EXPECT_TRUE(controls_inside(window()));
            EXPECT_TRUE(controls_uncovered(window()));
        }
    }
}

}  // namespace
}  // namespace velto::testing
