// DetailsBackdropArt: the details screen's background picture.
import QtQuick
import Velto

Item {
}
