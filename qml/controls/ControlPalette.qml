// ControlPalette: the colours of the shared controls, in one place for every control and screen that
// draws like them.
pragma Singleton
import QtQuick
import Velto

QtObject {
    // A selected action button's fill, the selection border of settings rows and key fields, a ticked
    // box, the "On" value.
    readonly property color color_accent: "#ffffb454"
    // Captions, labels, section titles.
    readonly property color color_text: "#fff3f4f7"
    // Descriptions, the "Off" value, the outline of an unticked box.
    readonly property color color_text_muted: "#ffa8aebd"
    // Text and marks drawn on the accent.
    readonly property color color_text_on_accent: "#ff0f1117"
    // An idle action button, a hovered toolbar button, the card of every settings row.
    readonly property color color_surface_raised: "#ff232733"
    // An installed game: the Manage table's "Yes" and the tiles' dot.
    readonly property color color_installed: "#ff5ee08a"
    // An idle toolbar button.
    readonly property color color_surface: "#ff181b23"
}
