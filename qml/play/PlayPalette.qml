// PlayPalette: the colours that only Play mode's layers draw: the badge and glyph pills, the scrim
// over the backdrop and the status banner.
pragma Singleton
import QtQuick

QtObject {
    // White at 0x1c over the backdrop: a badge's pill.
    readonly property color badge_pill: "#1cffffff"
    // White at 0x26: a button glyph's pill.
    readonly property color glyph_pill: "#26ffffff"
    // The scrim's colour at its three stops, top, middle and bottom.
    readonly property color scrim_top: "#330f1117"
    readonly property color scrim_middle: "#aa0f1117"
    readonly property color scrim_bottom: "#f50f1117"
    // The status banner and its text.
    readonly property color banner: "#ffffb454"
    readonly property color banner_text: "#ff0f1117"
    // Play mode's texts, its focus accent, a card's frame and the installed dot.
    readonly property color text: "#fff3f4f7"
    readonly property color text_muted: "#ffa8aebd"
    readonly property color accent: "#ffffb454"
    readonly property color card: "#ff232733"
    readonly property color installed: "#ff5ee08a"
}
