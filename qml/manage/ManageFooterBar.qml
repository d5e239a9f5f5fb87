// ManageFooterBar: the Manage-mode footer line.
import QtQuick
import Velto

Item {
}
