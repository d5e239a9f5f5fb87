// PlayBackdropScrim: the darkening gradient over the Play-mode backdrop.
import QtQuick
import Velto

Item {
}
