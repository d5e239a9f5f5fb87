// The window's 23 callbacks, in the order in which start-up sets their handlers, and the handler slot
// behind each: every user action leaves the interface through one of them.
#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <cstdint>

namespace velto::ui {

namespace window_command {
Q_NAMESPACE
QML_NAMED_ELEMENT(WindowCommand)
/// What a top-bar or layer button asks for; stored in one byte, the values in this order. `Mode` is
/// the top bar's mode switch, which goes to the mode that its caption names.
enum class WindowCommand : std::uint8_t { Filter, Context, Menu, About, Settings, Close, Play, Random, Hub, Mode };
Q_ENUM_NS(WindowCommand)
}  // namespace window_command
using window_command::WindowCommand;

/// One callback's handler slot: a plain function pointer, so a handler captures nothing. Firing with no
/// handler, or while the handler is already running, gives the result type's default and calls nothing.
template <class Signature>
class CallbackSlot;

template <class R, class... Args>
class CallbackSlot<R(Args...)> {
public:
    using Handler = R (*)(Args...);

    void set(Handler handler) { handler_ = handler; }
    bool has_handler() const { return handler_ != nullptr; }

    R fire(Args... args) {
        // The handler leaves the slot while it runs, so a nested firing finds the slot empty.
        Handler handler = handler_;
        if (handler == nullptr) return R();
        handler_ = nullptr;
        struct PutBack {
            Handler& slot;
            Handler handler;
            ~PutBack() {
                if (slot == nullptr) slot = handler;
            }
        } put_back{handler_, handler};
        return handler(args...);
    }

private:
    Handler handler_ = nullptr;
};

}  // namespace velto::ui

// (result, name, parameters, arguments) in the order of registration.
// clang-format off
#define VELTO_MAIN_WINDOW_CALLBACKS(X) \
    X(bool, key_pressed, (const QString& key), (key)) \
    X(void, command, (velto::ui::window_command::WindowCommand command), (command)) \
    X(void, search_edited, (const QString& text), (text)) \
    X(void, grid_item_clicked, (int index), (index)) \
    X(void, found_program_toggled, (int index), (index)) \
    X(void, menu_row_chosen, (int row), (row)) \
    X(void, cover_chosen, (int index), (index)) \
    X(void, open_game_menu, (int index), (index)) \
    X(void, home_row_chosen, (int row), (row)) \
    X(void, open_selected_details, (), ()) \
    X(void, screenshot_step, (int delta), (delta)) \
    X(void, keyboard_key_pressed, (int key), (key)) \
    X(void, save_details, (), ()) \
    X(void, revert_details, (), ()) \
    X(void, sort_column_clicked, (int column), (column)) \
    X(void, details_action_pressed, (int index), (index)) \
    X(void, settings_section_chosen, (int section), (section)) \
    X(void, settings_row_activated, (int row), (row)) \
    X(void, key_field_submitted, (int field, const QString& text), (field, text)) \
    X(void, sidebar_entry_chosen, (int index), (index)) \
    X(void, grid_geometry_changed, (), ()) \
    X(void, grid_scrolled, (float y), (y)) \
    X(void, window_resized, (), ()) \
    X(int, animation_tick_hook, (qint64 tick), (tick))
// clang-format on
