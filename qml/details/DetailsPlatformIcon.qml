// DetailsPlatformIcon: one badge of the details screen's platform row, a platform icon for its row's
// `icon` and `label`, 30 px high at its own width.
import QtQuick
import Velto

PlatformIcon {
    objectName: "detailsPlatformIcon"

    required property int index
    required property string icon

    key: icon
    width: implicitWidth
}
