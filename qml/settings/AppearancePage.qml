// AppearancePage: the Appearance page of the settings.
import QtQuick
import Velto

Item {
}
