// PlayHeroInfo: the Play-mode block of the selected game's title, facts and badges.
import QtQuick
import Velto

Item {
}
