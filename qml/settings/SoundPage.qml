// SoundPage: the Sound page of the settings.
import QtQuick
import Velto

Item {
}
