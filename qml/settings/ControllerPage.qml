// ControllerPage: the Controller page of the settings.
import QtQuick
import Velto

Item {
}
