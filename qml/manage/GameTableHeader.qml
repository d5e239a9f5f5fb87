// GameTableHeader: the column titles of the Manage table.
import QtQuick
import Velto

Item {
}
