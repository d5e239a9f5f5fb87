// MenuOverlayRow: one row of the menu overlay.
import QtQuick
import Velto

Item {
}
