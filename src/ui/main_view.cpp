// The main view's focus and scroll functions, run on the window's own QML functions and items.
#include "ui/main_view.hpp"

#include "ui/main_window.hpp"
#include "ui/main_window_state.hpp"

#include <QMetaObject>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>
#include <cmath>

namespace velto::ui {

namespace {

void call(MainWindow& window, const char* function) { QMetaObject::invokeMethod(&window.quick_window(), function); }

}  // namespace

void main_view_focus_details(MainWindow& window) { call(window, "focus_details"); }
void main_view_focus_keyboard(MainWindow& window) { call(window, "focus_keyboard"); }
void main_view_focus_screenshot_viewer(MainWindow& window) { call(window, "focus_screenshot_viewer"); }
void main_view_focus_about_panel(MainWindow& window) { call(window, "focus_about_panel"); }
void main_view_focus_menu(MainWindow& window) { call(window, "focus_menu"); }
void main_view_focus_cover_picker(MainWindow& window) { call(window, "focus_cover_picker"); }
void main_view_focus_found_programs(MainWindow& window) { call(window, "focus_found_programs"); }
void main_view_focus_grid(MainWindow& window) { call(window, "focus_grid"); }
void main_view_focus_settings(MainWindow& window) { call(window, "focus_settings"); }
void main_view_focus_search(MainWindow& window) { call(window, "focus_search"); }

void main_view_lay_out_now(MainWindow& window) {
    QQuickItem* body = window.find_item("bodyColumn");
    QQuickItem* grid = window.find_item("gameGridList");
    if (body == nullptr || grid == nullptr) return;
    // Twice: the metrics that follow the grid's size can change the heights the layout hands out.
    for (int pass = 0; pass < 2; ++pass) {
        body->ensurePolished();
        window.state().set_grid_view_size(grid->width(), grid->height());
    }
}

bool main_view_editor_has_focus(MainWindow& window) {
    // Up from the focused item rather than down the whole window for the editor: this is asked on
    // every move of the selection.
    for (QQuickItem* item = window.quick_window().activeFocusItem(); item != nullptr; item = item->parentItem())
        if (item->objectName() == QLatin1String("detailsEditor")) return true;
    return false;
}

double scrolled_offset(double offset, double amount, double area, double content) {
    double lower = std::min(area - content, 0.0);
    if (std::isnan(lower)) lower = 0;
    double candidate = std::min(offset - amount, 0.0);
    if (std::isnan(candidate)) candidate = 0;
    return std::max(lower, candidate);
}

void main_view_scroll_details_by(MainWindow& window, float amount) {
    // The description scrolls first; in a panel too low for its texts, what it cannot take moves the
    // texts above the buttons, so every line comes into view.
    double rest = amount;
    for (const char* name : {"detailsDescriptionArea", "detailsScroll"}) {
        QQuickItem* area = window.find_item(name);
        if (area == nullptr || rest == 0) continue;
        // The flickable's contentY is the offset turned positive.
        const double offset = -area->property("contentY").toDouble();
        const double moved = scrolled_offset(offset, rest, area->height(), area->property("contentHeight").toDouble());
        area->setProperty("contentY", -moved);
        rest -= offset - moved;
    }
}

}  // namespace velto::ui
