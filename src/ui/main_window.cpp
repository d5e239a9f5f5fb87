// The main window's construction, lifetime and window operations.
#include "ui/main_window.hpp"
#include "platform/desktop_session.hpp"
#include "ui/item_accessible.hpp"

#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QSGRendererInterface>
#include <QThread>

#include <functional>

namespace velto::ui {

namespace {

constexpr auto MAIN_QML = "qrc:/qt/qml/Velto/Main.qml";
// The item whose size and scroll position the grid's change handlers watch.
constexpr auto GRID_LIST = "gameGridList";

std::string error_text(const QList<QQmlError>& errors) {
    std::string text = "the window could not be built";
    for (const QQmlError& error : errors) text += "; " + error.toString().toStdString();
    return text;
}

/// A slot that has `report` run once after the handler that called it has returned, however often
/// it is called before then.
std::function<void()> report_once_after(QObject* context, std::function<void()> report) {
    auto pending = std::make_shared<bool>(false);
    return [context, pending, report = std::move(report)] {
        if (*pending) return;
        *pending = true;
        QMetaObject::invokeMethod(
            context,
            [pending, report] {
                *pending = false;
                report();
            },
            Qt::QueuedConnection);
    };
}

}  // namespace

MainWindowWeak::MainWindowWeak(MainWindow* window) : owner_(std::this_thread::get_id()), window_(window) {}

MainWindow* MainWindowWeak::upgrade() const {
    // The thread is compared first: the weak reference itself is only ever read on its own thread.
    if (owner_ != std::this_thread::get_id()) return nullptr;
    return window_.data();
}

MainWindow::MainWindow()
    : state_(std::make_unique<MainWindowState>(nullptr)),
      globals_(std::make_unique<AppGlobals>(nullptr)),
      engine_(std::make_unique<QQmlEngine>()) {
    MainWindowState::register_for_engine(engine_.get(), state_.get());
    AppGlobals::register_for_engine(engine_.get(), globals_.get());
}

MainWindow::~MainWindow() {
    if (window_) {
        window_->hide();
        // The items go while the window's scene graph still exists, so that it releases their nodes and
        // textures; left to the window's own destruction they would outlive its scene graph and leak.
        for (QQuickItem* item : window_->contentItem()->childItems()) delete item;
    }
    window_.reset();
    MainWindowState::unregister_engine(engine_.get());
    AppGlobals::unregister_engine(engine_.get());
    engine_.reset();
}

std::expected<void, std::string> MainWindow::build(const QUrl& main_qml) {
    engine_->addImportPath(QStringLiteral("qrc:/qt/qml"));
    // A component that fails to build fails the whole window: nothing of it is kept or shown.
    QQmlComponent component(engine_.get(), main_qml);
    if (component.isError()) return std::unexpected(error_text(component.errors()));
    std::unique_ptr<QObject> root(component.create());
    if (!root) return std::unexpected(error_text(component.errors()));
    auto* window = qobject_cast<QQuickWindow*>(root.get());
    if (window == nullptr) return std::unexpected(std::string("Main.qml does not describe a window"));
    root.release();
    window_.reset(window);

    // The platform window is made now, before the window is shown.
    window_->create();
    if (window_->handle() == nullptr) return std::unexpected(std::string("the platform window could not be made"));

    auto follow_size = [this] { state_->set_window_size(window_->width(), window_->height()); };
    follow_size();
    connect(window_.get(), &QWindow::widthChanged, state_.get(), follow_size);
    connect(window_.get(), &QWindow::heightChanged, state_.get(), follow_size);
    if (QQuickItem* grid = find_item(GRID_LIST)) {
        state_->set_grid_view_size(grid->width(), grid->height());
        auto follow = [this, grid] { state_->set_grid_view_size(grid->width(), grid->height()); };
        // Queued: the grid is resized in the middle of the body's layout pass, and the metrics that follow
        // its size must not feed that pass while it runs.
        connect(grid, &QQuickItem::widthChanged, state_.get(), follow, Qt::QueuedConnection);
        connect(grid, &QQuickItem::heightChanged, state_.get(), follow, Qt::QueuedConnection);
        grid->forceActiveFocus();
    }
    install_change_handlers();
    window_->installEventFilter(this);
    return {};
}

void MainWindow::install_change_handlers() {
    // Qt notifies during the write, but a callback must run after the handler that caused the change has
    // returned, so that handlers never nest: each change handler posts itself to the event loop. Changes
    // made before it runs are reported once, with the value current then; a value that came back to the
    // one last reported reports nothing. Installing records the current values and reports nothing.
    MainWindowState* state = state_.get();
    auto watch = [state](auto signal, std::function<qreal()> read, std::function<void()> report) {
        struct Watch {
            qreal last;
            bool pending = false;
        };
        auto watched = std::make_shared<Watch>(Watch{read()});
        connect(state, signal, state, [state, watched, read, report] {
            if (watched->pending) return;
            watched->pending = true;
            QMetaObject::invokeMethod(
                state,
                [watched, read, report] {
                    watched->pending = false;
                    const qreal now = read();
                    if (now == watched->last) return;
                    watched->last = now;
                    report();
                },
                Qt::QueuedConnection);
        });
    };
    watch(
        &MainWindowState::grid_viewport_y_changed, [state] { return state->grid_viewport_y(); },
        [state] { state->grid_scrolled(static_cast<float>(-state->grid_viewport_y())); });
    // The grid is laid out from its size and its tiles' metrics, all read when it is laid out. They
    // change one after another (the width at once, the height in the layout pass after it), and other
    // steps lay the grid out in between (a result shown, a style chosen), reading them on their way.
    // So every change is followed by a layout, even where the values came back to those of the last
    // report: the layout since may have read one of them in passing.
    const auto relayout = report_once_after(state, [state] { state->grid_geometry_changed(); });
    for (const auto changed : {&MainWindowState::grid_viewport_width_changed, &MainWindowState::grid_viewport_height_changed,
                               &MainWindowState::grid_row_height_changed, &MainWindowState::grid_tile_width_changed,
                               &MainWindowState::grid_tile_gap_changed, &MainWindowState::grid_margin_changed})
        connect(state, changed, state, relayout);
    // A resize changes the width and the height one after the other; the handler hears of both at once.
    const auto report_resize = report_once_after(state, [state] { state->window_resized(); });
    connect(window_.get(), &QWindow::widthChanged, state, report_resize);
    connect(window_.get(), &QWindow::heightChanged, state, report_resize);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_.get() && event->type() == QEvent::KeyPress)
        key_auto_repeat_ = static_cast<QKeyEvent*>(event)->isAutoRepeat();
    return QObject::eventFilter(watched, event);
}

QQuickItem* MainWindow::find_item(const char* object_name) const {
    if (!window_) return nullptr;
    return window_->findChild<QQuickItem*>(QString::fromLatin1(object_name));
}

void MainWindow::show() { window_->show(); }

void MainWindow::hide() { window_->hide(); }

void MainWindow::set_full_screen(bool on) {
    if (on) {
        window_->showFullScreen();
        // A display without a window manager ignores the full-screen state: there the window asks for
        // the screen's geometry itself. A window manager that keeps the state places the window alone;
        // asking it for a geometry as well makes it leave the state and frame the window again.
        if (platform::window_manager_keeps_full_screen()) return;
        if (const QScreen* screen = window_->screen()) window_->setGeometry(screen->geometry());
    } else {
        window_->showNormal();
    }
}

void MainWindow::set_icon(const QIcon& icon) { window_->setIcon(icon); }

QImage MainWindow::grab() { return window_->grabWindow(); }

std::expected<std::unique_ptr<MainWindow>, std::string> main_window_new() {
    return main_window_new(QUrl(QString::fromLatin1(MAIN_QML)));
}

std::expected<std::unique_ptr<MainWindow>, std::string> main_window_new(const QUrl& main_qml) {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (app == nullptr) return std::unexpected(std::string("the window needs a running graphical application"));
    if (QThread::currentThread() != app->thread())
        return std::unexpected(std::string("the window can only be built on the application's own thread"));
    // The offscreen platform has no graphics card to draw with.
    if (QGuiApplication::platformName() == QLatin1String("offscreen") && qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND") &&
        QQuickWindow::sceneGraphBackend() != QLatin1String("software"))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);

    std::unique_ptr<MainWindow> window(new MainWindow());
    if (auto built = window->build(main_qml); !built) return std::unexpected(built.error());
    install_accessible_interfaces(window->quick_window().contentItem());
    return window;
}

#define VELTO_MW_ON_DEF(result, name, params, args) \
    void main_window_on_##name(MainWindow& window, CallbackSlot<result params>::Handler handler) { \
        window.state().set_##name##_handler(handler); \
    }
VELTO_MAIN_WINDOW_CALLBACKS(VELTO_MW_ON_DEF)
#undef VELTO_MW_ON_DEF

void main_window_set_handlers(MainWindow& window, const MainWindowHandlers& handlers) {
#define VELTO_MW_SET_ONE(result, name, params, args) main_window_on_##name(window, handlers.name);
    VELTO_MAIN_WINDOW_CALLBACKS(VELTO_MW_SET_ONE)
#undef VELTO_MW_SET_ONE
}

}  // namespace velto::ui
