// Play mode, the details screen, the menu overlay and the on-screen keyboard in every window size from
// the smallest the window allows to 2560 × 1440, and at 3840 × 2160 with a scale factor of 2: each is
// grabbed to a picture for people to look at, and at 640 × 420 and 1280 × 720 each is walked with the
// controller's moves, checking after every move that the focused item and every control that shows
// lie inside the window, uncut.
#include "window_pictures.hpp"

#include "screens/dispatcher.hpp"
#include "ui/ui_state.hpp"

#include <QAccessible>
#include <QQuickItem>
#include <QQuickWindow>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cmath>
#include <functional>
#include <string>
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

QQuickItem* descendant(QQuickItem* item, const QString& name) {
    if (item->objectName() == name) return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = descendant(child, name)) return found;
    return nullptr;
}

/// The focus is on something, and all of it shows inside the window: a tile's or a home card's
/// ring, anything else whole.
::testing::AssertionResult focus_inside(QQuickWindow& window) {
    const std::vector<QQuickItem*> focused = focused_items(window);
    if (focused.empty()) return ::testing::AssertionFailure() << "nothing wears the focus";
    const QRectF bounds = QRectF(0, 0, window.width(), window.height()).adjusted(-0.5, -0.5, 0.5, 0.5);
    for (QQuickItem* item : focused) {
        QQuickItem* ring = descendant(item, QStringLiteral("selectionRing"));
        if (ring == nullptr) ring = descendant(item, QStringLiteral("homeCardRing"));
        const Shown s = shown(ring != nullptr ? ring : item);
        const auto near = [](const QRectF& a, const QRectF& b) {
            return std::abs(a.left() - b.left()) < 0.5 && std::abs(a.top() - b.top()) < 0.5 &&
                   std::abs(a.right() - b.right()) < 0.5 && std::abs(a.bottom() - b.bottom()) < 0.5;
        };
        if (!near(s.visible, s.rect) || !bounds.contains(s.rect))
            return ::testing::AssertionFailure() << item->metaObject()->className() << " wears the focus at " << text(s.rect)
                                                 << " but shows " << text(s.visible);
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
        const std::string at = fmt::format("{}x{}", size.width(), size.height());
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

        // Along the first rows, down the grid and up again into the home row, along all its cards.
        moves(Action::Right, 12, "right along the grid");
        moves(Action::Down, 3, "down the grid");
        moves(Action::Up, 4, "up to the home row");
        ASSERT_GE(session->state().home_row_focus(), 0);
        moves(Action::Right, 10, "right along the home row");
        moves(Action::Left, 10, "left along the home row");
        moves(Action::Down, 1, "back down to the grid");

        open(Action::Details, [&] { return details(); });
        EXPECT_TRUE(focus_inside(window()));
        EXPECT_TRUE(controls_inside(window()));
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
        moves(Action::Right, 11, "right along the keys");
        moves(Action::Down, 5, "down the keys");
        close([&] { return keyboard(); });
    }
}

}  // namespace
}  // namespace velto::testing
