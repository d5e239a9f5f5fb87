// SoundPage: the Sound page of the settings.
import QtQuick

Item {
}
