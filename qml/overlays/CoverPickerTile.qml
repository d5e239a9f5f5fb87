// CoverPickerTile: one candidate cover of the cover picker.
import QtQuick
import Velto

Item {
}
