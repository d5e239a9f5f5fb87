// StatusMessageBanner: the transient status line.
import QtQuick
import Velto

Item {
}
