// LibraryEmptyNotice: the notice shown while the library view holds no games.
import QtQuick

Item {
}
