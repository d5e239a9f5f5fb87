// PlayHeroInfo: the Play-mode band under the header row about the selected game: a game information
// block on the window's hero properties, as wide as the content column and 30 % of the window high.
import QtQuick
import Velto

GameInfoBlock {
    objectName: "playHeroInfo"
    implicitHeight: Window.height * 0.3
    logo: MainWindow.hero_logo
    has_logo: MainWindow.has_hero_logo
    title: MainWindow.hero_title
    meta: MainWindow.hero_meta
    extra_text: MainWindow.hero_extra_text
    badges: MainWindow.hero_badges
}
