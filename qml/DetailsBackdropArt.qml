// DetailsBackdropArt: the details screen's background picture.
import QtQuick

Item {
}
