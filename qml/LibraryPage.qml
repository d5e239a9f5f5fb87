// LibraryPage: the Library page of the settings.
import QtQuick

Item {
}
