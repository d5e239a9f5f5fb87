// LibraryPage: the Library page of the settings.
import QtQuick
import Velto

Item {
}
