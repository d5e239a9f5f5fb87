// StatusMessageBanner: the transient status line.
import QtQuick

Item {
}
