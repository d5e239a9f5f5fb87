// The UI proxy: a QObject on the UI thread that receives closures as custom events.
#include "ui/ui_proxy.hpp"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <atomic>
#include <mutex>
#include <utility>

namespace velto::ui {

namespace {

const QEvent::Type CLOSURE_EVENT = static_cast<QEvent::Type>(QEvent::registerEventType());

class ClosureEvent : public QEvent {
public:
    explicit ClosureEvent(UiClosure closure) : QEvent(CLOSURE_EVENT), closure_(std::move(closure)) {}
    UiClosure closure_;
};

class UiProxy : public QObject {
public:
    UiProxy() {
        // Once the loop has ended nothing may run any more: what is still queued is destroyed
        // unrun with the proxy, when the application goes or the next loop's proxy replaces it.
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this,
                         [this] { ended_.store(true); });
    }

    bool ended() const { return ended_.load(); }

protected:
    bool event(QEvent* event) override {
        if (event->type() != CLOSURE_EVENT) return QObject::event(event);
        auto* posted = static_cast<ClosureEvent*>(event);
        if (!ended_.load() && posted->closure_) {
            UiClosure closure = std::move(posted->closure_);
            closure();
        }
        return true;
    }

private:
    std::atomic<bool> ended_{false};
};

// Set on the UI thread; lives until the application object is destroyed, or until a proxy whose loop
// has ended is replaced by a fresh one. The lock keeps a posting thread from reaching the proxy while
// it is being replaced or destroyed.
std::mutex proxy_lock;
UiProxy* proxy = nullptr;

}  // namespace

void install_ui_proxy() {
    if (QCoreApplication::instance() == nullptr) return;
    UiProxy* ended = nullptr;
    {
        std::lock_guard lock(proxy_lock);
        if (proxy != nullptr && !proxy->ended()) return;
        ended = std::exchange(proxy, nullptr);
    }
    // The loop the old proxy served has ended: what it still holds was posted to that loop and is
    // freed with it, unrun, before the next loop's proxy exists, so nothing a payload posts as it is
    // freed reaches the next loop either. The lock is not held: freeing a payload may post.
    delete ended;
    std::lock_guard lock(proxy_lock);
    proxy = new UiProxy();
    // The application owns it, so it goes (with any closure still queued) when the application does.
    proxy->setParent(QCoreApplication::instance());
    QObject::connect(proxy, &QObject::destroyed, [](QObject* gone) {
        std::lock_guard cleared(proxy_lock);
        if (proxy == gone) proxy = nullptr;
    });
}

bool ui_proxy_ready() {
    std::lock_guard lock(proxy_lock);
    return proxy != nullptr && !proxy->ended();
}

void post_to_ui(UiClosure closure) {
    std::unique_lock lock(proxy_lock);
    if (proxy == nullptr || proxy->ended()) {
        lock.unlock();  // the closure's payload may be large: free it outside the lock
        return;
    }
    QCoreApplication::postEvent(proxy, new ClosureEvent(std::move(closure)));
}

}  // namespace velto::ui
