// Velto's program entry.
#include "app/app_main.hpp"

#include <QtQml/qqmlextensionplugin.h>

// The interface's QML module is linked in statically.
Q_IMPORT_QML_PLUGIN(VeltoPlugin)

int main(int argc, char** argv) { return velto::app::app_main(argc, argv); }
