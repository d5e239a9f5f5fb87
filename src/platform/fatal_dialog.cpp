// The fatal error box, drawn with Qt Widgets.
#include "platform/fatal_dialog.hpp"

#include "platform/pickers.hpp"

#include <QApplication>
#include <QMessageBox>
#include <QString>

#include <memory>
#include <string>

namespace velto::platform {

namespace {

QString to_qstring(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

void show_fatal_message(std::string_view title, std::string_view text) {
    if (!screen_available()) return;
    // The box needs a widgets application; start-up's own, when it made one, or a short-lived one.
    std::unique_ptr<QApplication> own;
    if (QCoreApplication::instance() == nullptr) {
        static int argc = 1;
        static char name[] = "velto";
        static char* argv[] = {name, nullptr};
        own = std::make_unique<QApplication>(argc, argv);
    } else if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        return;  // a non-widgets application cannot show the box; the error is on stderr already
    }
    QMessageBox::critical(nullptr, to_qstring(title), to_qstring(text), QMessageBox::Ok);
}

}  // namespace velto::platform
