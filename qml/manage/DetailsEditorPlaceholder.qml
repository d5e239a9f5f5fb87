// DetailsEditorPlaceholder: what the details editor shows while no game is picked.
import QtQuick
import Velto

Item {
}
