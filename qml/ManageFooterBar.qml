// ManageFooterBar: the Manage-mode footer line.
import QtQuick

Item {
}
