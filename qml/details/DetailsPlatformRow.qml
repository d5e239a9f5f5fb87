// DetailsPlatformRow: the details screen's row of platform badges.
import QtQuick
import Velto

Item {
}
