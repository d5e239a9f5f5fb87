// ControllerPage: the Controller page of the settings.
import QtQuick

Item {
}
