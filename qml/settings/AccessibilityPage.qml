// AccessibilityPage: the Accessibility page of the settings.
import QtQuick
import Velto

Item {
}
