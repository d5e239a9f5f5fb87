// GameInfoBadgeIcon: one badge of the badge row, a platform icon for its row's `icon` and `label`.
import QtQuick
import Velto

PlatformIcon {
    objectName: "gameInfoBadgeIcon"

    required property string icon

    key: icon
    width: implicitWidth
}
