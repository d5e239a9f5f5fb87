// LibraryFilterList: the Manage-mode list of platforms and collections.
import QtQuick
import Velto

Item {
}
