// PlayHome: the "Continue playing" row of recently played games.
import QtQuick
import Velto

Item {
}
