// The pickers with Qt Widgets' file dialog; no file-type filter is offered.
#include "platform/pickers.hpp"

#include <QApplication>
#include <QFileDialog>
#include <QString>

#include <cstdlib>
#include <string>

namespace velto::platform {

namespace {

// Both pickers open a modal Qt dialog only after the same check of the environment and the
// application object, and turn its answer into a path in one place, where an empty string means
// nothing was picked.
QString to_qstring(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// The cast gives null when no application exists and also when it is not a QApplication, which
// widgets need.
bool can_show() {
    return screen_available() && qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

std::optional<std::filesystem::path> chosen(const QString& path) {
    if (path.isEmpty()) return std::nullopt;
    return std::filesystem::path(path.toStdString());
}

}  // namespace

bool screen_available() {
    if (const char* platform = std::getenv("QT_QPA_PLATFORM"); platform && *platform) {
        // Options may follow a colon: "offscreen:x" compares as "offscreen", and without a colon
        // the whole value is kept.
        const std::string_view name = std::string_view(platform).substr(0, std::string_view(platform).find(':'));
        if (name == "offscreen" || name == "minimal") return false;
        // Both of these need a display, so they go on to the check below.
        if (name != "xcb" && name != "wayland") return true;
    }
    // Qt ends the process when it cannot reach a display, so look before asking it.
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

std::optional<std::filesystem::path> pick_file(std::string_view title) {
    if (!can_show()) return std::nullopt;
    return chosen(QFileDialog::getOpenFileName(nullptr, to_qstring(title)));
}

std::optional<std::filesystem::path> pick_folder(std::string_view title) {
    if (!can_show()) return std::nullopt;
    return chosen(QFileDialog::getExistingDirectory(nullptr, to_qstring(title)));
}

}  // namespace velto::platform
