// ScreensaverOverlay: the full-window screensaver.
import QtQuick

Item {
}
