// PlayPlatformChooser: the Play-mode platform chooser in the top bar.
import QtQuick

Item {
}
