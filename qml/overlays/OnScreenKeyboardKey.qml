// OnScreenKeyboardKey: one key of the on-screen keyboard.
import QtQuick
import Velto

Item {
}
