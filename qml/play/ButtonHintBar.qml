// ButtonHintBar: the Play-mode bar of controller button hints.
import QtQuick
import Velto

Item {
}
