// The main window: its construction and lifetime, the weak handle that the program keeps, the handler
// setters of its callbacks, and the operations the program uses on it (show, hide, full screen, icon,
// picture of the drawn window).
#pragma once

#include "ui/app_globals.hpp"
#include "ui/main_window_state.hpp"

#include <QImage>
#include <QObject>
#include <QPointer>

#include <expected>
#include <memory>
#include <string>
#include <thread>

class QIcon;
class QQmlEngine;
class QQuickItem;
class QQuickWindow;
class QUrl;

namespace velto::ui {

class MainWindow;

/// A handle that does not keep the window alive: it yields the window only on the thread that made it
/// and only while the window lives, and otherwise nothing.
class MainWindowWeak {
public:
    MainWindowWeak() = default;
    /// The window, or null on another thread or once the window is gone.
    MainWindow* upgrade() const;

private:
    friend class MainWindow;
    explicit MainWindowWeak(MainWindow* window);

    std::thread::id owner_;
    QPointer<MainWindow> window_;
};

/// The one top-level window: the QML engine with its `MainWindow` and `AppGlobals` singletons and the
/// window built from Main.qml. Everything here belongs to the thread that built it.
class MainWindow : public QObject {
public:
    ~MainWindow() override;
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    /// The properties and callbacks, as the program reads and writes them.
    MainWindowState& state() { return *state_; }
    AppGlobals& globals() { return *globals_; }
    QQmlEngine& engine() { return *engine_; }
    /// The toolkit's window, whose native window exists from construction on.
    QQuickWindow& quick_window() { return *window_; }
    /// The item of `Main.qml` with this object name, or null.
    QQuickItem* find_item(const char* object_name) const;

    void show();
    void hide();
    void set_full_screen(bool on);
    void set_icon(const QIcon& icon);
    /// A picture of the window as last drawn; empty before the window was shown.
    QImage grab();

    MainWindowWeak weak() { return MainWindowWeak(this); }

    /// Whether the key press that the window is delivering now, or delivered last, is a held key's
    /// repeat.
    bool key_auto_repeat() const { return key_auto_repeat_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend std::expected<std::unique_ptr<MainWindow>, std::string> main_window_new(const QUrl& main_qml);
    MainWindow();
    std::expected<void, std::string> build(const QUrl& main_qml);
    void install_change_handlers();

    bool key_auto_repeat_ = false;

    // Declared in reverse order of release: the window and its items go first, then the engine, and the
    // singletons that the bindings read go last.
    std::unique_ptr<MainWindowState> state_;
    std::unique_ptr<AppGlobals> globals_;
    std::unique_ptr<QQmlEngine> engine_;
    std::unique_ptr<QQuickWindow> window_;
};

/// Builds the window on the calling thread, which must be the application's thread: its platform
/// window exists, the game grid has the keyboard focus and every child whose condition holds exists.
/// The error names what failed; nothing is left behind then.
std::expected<std::unique_ptr<MainWindow>, std::string> main_window_new();
/// The same, from another description of the window than the module's Main.qml (for tests).
std::expected<std::unique_ptr<MainWindow>, std::string> main_window_new(const QUrl& main_qml);

#define VELTO_MW_ON_DECL(result, name, params, args) \
    void main_window_on_##name(MainWindow& window, CallbackSlot<result params>::Handler handler);
VELTO_MAIN_WINDOW_CALLBACKS(VELTO_MW_ON_DECL)
#undef VELTO_MW_ON_DECL

/// The program's 23 handlers, one field per callback, in the order in which they are set.
struct MainWindowHandlers {
#define VELTO_MW_HANDLER_FIELD(result, name, params, args) CallbackSlot<result params>::Handler name = nullptr;
    VELTO_MAIN_WINDOW_CALLBACKS(VELTO_MW_HANDLER_FIELD)
#undef VELTO_MW_HANDLER_FIELD
};

/// Sets every handler once, in the fixed order of the callbacks.
void main_window_set_handlers(MainWindow& window, const MainWindowHandlers& handlers);

}  // namespace velto::ui
