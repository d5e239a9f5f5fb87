// LibraryEmptyNotice: the notice shown while the library view holds no games.
import QtQuick
import Velto

Item {
}
