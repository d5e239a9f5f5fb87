// GameGridRow: one row of the game grid.
import QtQuick

Item {
}
