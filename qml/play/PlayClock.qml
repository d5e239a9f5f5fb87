// PlayClock: the Play-mode clock in the top bar.
import QtQuick
import Velto

Item {
}
