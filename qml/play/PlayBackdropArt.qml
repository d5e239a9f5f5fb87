// PlayBackdropArt: the selected game's background art behind Play mode.
import QtQuick
import Velto

Item {
}
