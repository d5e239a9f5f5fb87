// The window helpers on a real window: the app icon, the focus hook, the status setters.
#include "ui/window_helpers.hpp"

#include "ui/ui_proxy.hpp"
#include "ui/ui_state.hpp"
#include "ui/ui_ticks.hpp"
#include "window_fixture.hpp"

#include <QFocusEvent>

namespace velto::ui {
namespace {

// Drives the window helpers against a freshly built main window and reads the outcome back from
// its icon, its properties and the UI state. The tests that need the UI thread's state register a
// cell with set_ui_state_tls before they act and clear it again before they end, so that it does
// not reach the next test. The state refers to the window only through window->weak(), so the
// fixture stays its owner and a test may destroy it halfway.
class WindowHelpersTest : public testing::WindowTest {};

// Pictures compared as a window icon holds them: premultiplied, so semi-transparent edges match.
QImage as_icon_pixels(const QImage& picture) { return picture.convertToFormat(QImage::Format_ARGB32_Premultiplied); }

QImage icon_picture(const char* file) {
    const QImage picture(QString::fromLatin1(file), "PNG");
    EXPECT_FALSE(picture.isNull()) << file;
    return as_icon_pixels(picture);
}

TEST_F(WindowHelpersTest, EachAppIconChoiceSetsItsOwnPicture) {
    const std::pair<const char*, QImage> pictures[] = {
        {"black", icon_picture(":/velto/icons/black.png")},
        {"pink", icon_picture(":/velto/icons/pink.png")},
        {"white", icon_picture(":/velto/icons/white.png")},
    };
    // Gives the first name whose picture matches, so two equal pictures would both go by the
    // earlier name.
    const auto name_of = [&](const QImage& shown) -> std::string {
        for (const auto& [name, picture] : pictures) {
            if (shown == picture) return name;
        }
        return "no built-in picture";
    };
    // These two checks cover all three pairs: white would be named black or pink if it equalled
    // either, and pink would be named black.
    ASSERT_EQ(name_of(pictures[2].second), "white") << "the three pictures differ";
    ASSERT_EQ(name_of(pictures[1].second), "pink") << "the three pictures differ";
    // A choice past the three is never stored; one that came through all the same shows pink.
    const std::pair<int, const char*> cases[] = {{0, "black"}, {1, "pink"}, {2, "white"}, {3, "pink"}, {255, "pink"}};
    for (const auto& [choice, expected] : cases) {
        SCOPED_TRACE(choice);
        // The icon is emptied on each round, or a choice that set nothing could pass on the
        // picture left from the round before: 3 and 255 both expect pink.
        window->quick_window().setIcon(QIcon());
        EXPECT_TRUE(set_app_icon(*window, static_cast<std::uint8_t>(choice)));
        const QIcon icon = window->quick_window().icon();
        // An icon without sizes gives an invalid QSize here and ends the test with a clear
        // message.
        ASSERT_EQ(icon.availableSizes().value(0), QSize(256, 256));
        EXPECT_EQ(name_of(as_icon_pixels(icon.pixmap(QSize(256, 256)).toImage())), expected);
    }
}

TEST_F(WindowHelpersTest, LosingFocusClearsTheFlagAndHidesTheLaunchOverlay) {
    install_ui_proxy();
    auto cell = std::make_shared<UiStateCell>();
    cell->state.window = window->weak();
    // With 30 seconds to run, the timer cannot end by itself during the test, so finding it
    // inactive later means that the focus hook stopped it.
    cell->state.launch_overlay_timer->start(false, std::chrono::seconds(30), [] {});
    set_ui_state_tls(cell);
    state().set_launch_overlay_on(true);
    install_window_focus_hook(*window, cell->state.input_active);

    // sendEvent delivers at once, without the event loop, which lets the checks tell what the hook
    // does directly from what it queues.
    QFocusEvent lost(QEvent::FocusOut);
    QCoreApplication::sendEvent(&window->quick_window(), &lost);
    EXPECT_FALSE(cell->state.input_active->load()) << "at once";
    EXPECT_TRUE(state().launch_overlay_on()) << "the overlay goes through the UI thread's queue";
    QCoreApplication::processEvents();
    EXPECT_FALSE(state().launch_overlay_on());
    EXPECT_FALSE(cell->state.launch_overlay_timer->active());

    QFocusEvent gained(QEvent::FocusIn);
    QCoreApplication::sendEvent(&window->quick_window(), &gained);
    EXPECT_TRUE(cell->state.input_active->load());
    clear_ui_state_tls();
}

TEST_F(WindowHelpersTest, StatusSettersReachTheWindowOnlyWhileItLives) {
    UiState state_record;
    state_record.window = window->weak();
    show_details_status(state_record, "Steam is starting it.");
    show_notice(state_record, "Couldn't add them, and nothing was changed: full");
    EXPECT_EQ(state().details_status(), QStringLiteral("Steam is starting it."));
    EXPECT_EQ(state().add_games_status(), QStringLiteral("Couldn't add them, and nothing was changed: full"));
    show_details_status(state_record, "");
    EXPECT_TRUE(state().details_status().isEmpty());

    window.reset();
    show_details_status(state_record, "dropped");  // nothing to show it on, nothing happens
}

TEST_F(WindowHelpersTest, ClockStartsFilledAndItsTickRunsOverTheState) {
    auto cell = std::make_shared<UiStateCell>();
    cell->state.window = window->weak();
    set_ui_state_tls(cell);
    with_ui_state([](UiState& state) { start_clock(state); });
    const QString text = state().clock_text();
    EXPECT_TRUE(text.endsWith(QStringLiteral(" AM")) || text.endsWith(QStringLiteral(" PM"))) << text.toStdString();
    EXPECT_TRUE(cell->state.clock_timer->active());
    // Emptied first, so that the text found below can only come from the tick.
    state().set_clock_text(QString());
    clock_tick();
    EXPECT_FALSE(state().clock_text().isEmpty());
    clear_ui_state_tls();
    cell.reset();
    clock_tick();  // after shut-down: nothing to do, nothing happens
}

}  // namespace
}  // namespace velto::ui
