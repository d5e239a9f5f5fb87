// Handing work to the UI thread: any thread posts a closure, the UI thread's event loop runs it.
#pragma once

#include <functional>

namespace velto::ui {

using UiClosure = std::move_only_function<void()>;

/// Makes posting possible. Called on the UI thread after the application object exists, before
/// the event loop that is to run the closures; until then every posted closure is dropped unrun.
/// A call while the proxy serves a loop that has not ended does nothing. Once that loop has ended,
/// the next call gives the next loop a proxy of its own: what was posted to the ended loop is
/// destroyed unrun.
void install_ui_proxy();

/// Whether closures can be posted (the proxy is installed and the event loop has not ended).
bool ui_proxy_ready();

/// Runs `closure` once on the UI thread, between events, after everything the calling thread
/// posted before. Closures posted before the event loop runs wait for it; a closure posted when
/// there is no proxy, or after the event loop has ended, is destroyed without running.
void post_to_ui(UiClosure closure);

}  // namespace velto::ui
