// ScreensaverOverlay: the full-window screensaver.
import QtQuick
import Velto

Item {
}
