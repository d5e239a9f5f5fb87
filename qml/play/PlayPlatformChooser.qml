// PlayPlatformChooser: the Play-mode platform chooser in the top bar.
import QtQuick
import Velto

Item {
}
