// Builds, shows and releases the main window 50 times (or as often as the argument says); LeakSanitizer checks at exit that nothing leaked.
#include "ui/main_window.hpp"

#include <QGuiApplication>
#include <QImage>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>
#include <cstdlib>

Q_IMPORT_QML_PLUGIN(VeltoPlugin)

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    QImage picture(32, 32, QImage::Format_RGB32);
    picture.fill(Qt::red);
    // The number of rounds may be given, to tell one-off allocations from leaks that grow with the rounds.
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 50;
    for (int i = 0; i < rounds; ++i) {
        auto window = velto::ui::main_window_new();
        if (!window) {
            std::fprintf(stderr, "%s\n", window.error().c_str());
            return 1;
        }
        velto::ui::MainWindowState& state = (*window)->state();
        state.set_play_mode(i % 2 == 0);
        state.set_details_cover_image(picture);
        state.set_details_open(true);
        state.set_details_actions({{QStringLiteral("Play")}, {QStringLiteral("Close")}});
        state.set_menu_items({{QStringLiteral("Settings"), {}, false}});
        (*window)->show();
        QCoreApplication::processEvents();
        if ((*window)->grab().isNull()) {
            std::fprintf(stderr, "no picture of the window\n");
            return 1;
        }
        (*window)->hide();
    }
    return 0;
}
