// GameGridRow: one row of the game grid.
import QtQuick
import Velto

Item {
}
