// AccessibilityPage: the Accessibility page of the settings.
import QtQuick

Item {
}
