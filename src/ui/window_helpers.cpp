// The app icons built into the program, the focus hook and bringing the window forward.
#include "ui/window_helpers.hpp"

#include "logging/logging.hpp"
#include "ui/ui_proxy.hpp"
#include "ui/ui_state.hpp"

#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QQuickWindow>

#include <array>

namespace velto::ui {

namespace {

// The position is the choice number that `set_app_icon` takes, so reordering the paths changes
// which icon a choice gives.
constexpr std::array<const char*, 3> ICON_FILES = {
    ":/velto/icons/black.png",
    ":/velto/icons/pink.png",
    ":/velto/icons/white.png",
};

constexpr const char* FOCUS_HOOK_NAME = "velto-focus-hook";

// Watches the window's events as its child and shares ownership of the flag, which therefore
// outlives whichever holder goes first.
class FocusHook : public QObject {
public:
    FocusHook(QObject* parent, std::shared_ptr<std::atomic<bool>> focused)
        : QObject(parent), focused_(std::move(focused)) {
        setObjectName(QString::fromLatin1(FOCUS_HOOK_NAME));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
            const bool gained = event->type() == QEvent::FocusIn;
            focused_->store(gained);
            // The flag changes at once, but the overlay is hidden later from the UI queue, so the
            // UI state is not entered in the middle of event delivery.
            if (!gained) post_to_ui([] { with_ui_state(launch_overlay_timeout); });
        }
        // The base class returns false, so the window still receives the event.
        return QObject::eventFilter(watched, event);
    }

private:
    std::shared_ptr<std::atomic<bool>> focused_;
};

}  // namespace

bool set_native_window_icon(MainWindow& window, const QIcon& icon) {
    QQuickWindow& native = window.quick_window();
    if (native.handle() == nullptr) return false;
    window.set_icon(icon);
    return true;
}

bool set_app_icon(MainWindow& window, std::uint8_t choice) {
    // A choice past the table falls back to entry 1: 7 gives pink, and `at` cannot throw.
    QFile file(QString::fromLatin1(ICON_FILES.at(choice < ICON_FILES.size() ? choice : 1)));
    QImage picture;
    if (!file.open(QIODevice::ReadOnly) || !picture.loadFromData(file.readAll(), "PNG")) {
        logging::target("velto::ui").error("could not load the app icon: {}",
                                           file.errorString().isEmpty() ? "not a PNG picture"
                                                                        : file.errorString().toStdString());
        return true;
    }
    if (picture.format() != QImage::Format_RGBA8888) picture.convertTo(QImage::Format_RGBA8888);
    const QPixmap pixmap = QPixmap::fromImage(picture);
    if (pixmap.isNull()) {
        logging::target("velto::ui").error("could not load the app icon: the picture cannot be shown");
        return true;
    }
    return set_native_window_icon(window, QIcon(pixmap));
}

void bring_window_to_front(MainWindow& window) {
    QQuickWindow& native = window.quick_window();
    if (native.handle() == nullptr) return;
    // Clears the minimised bit alone, so a window that was also maximised comes back maximised.
    if (native.windowStates() & Qt::WindowMinimized) native.setWindowStates(native.windowStates() & ~Qt::WindowMinimized);
    // A hidden window stays hidden, and an active one is left as it is.
    if (native.isVisible() && !native.isActive()) {
        native.raise();
        native.requestActivate();
    }
}

void install_window_focus_hook(MainWindow& window, std::shared_ptr<std::atomic<bool>> focused) {
    QQuickWindow& native = window.quick_window();
    // The old hook goes first, so one focus loss posts one time-out and the former flag is no
    // longer written.
    if (auto* old = native.findChild<FocusHook*>(QString::fromLatin1(FOCUS_HOOK_NAME), Qt::FindDirectChildrenOnly)) {
        native.removeEventFilter(old);
        delete old;
    }
    // The window is the hook's parent and deletes it.
    native.installEventFilter(new FocusHook(&native, std::move(focused)));
}

void launch_overlay_timeout(UiState& state) {
    // `FocusHook` also brings control here while the timer may still be running; stopping it keeps
    // it from firing later on an overlay shown since.
    if (state.launch_overlay_timer) state.launch_overlay_timer->stop();
    if (MainWindow* window = state.window.upgrade()) window->state().set_launch_overlay_on(false);
}

}  // namespace velto::ui
