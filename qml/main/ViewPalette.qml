// ViewPalette: the colours of the main view's own elements: the window, the overlay cards, the text
// on them and the dimming behind an overlay. They are the shared controls' colours (ControlPalette),
// so the view and its controls agree.
pragma Singleton
import QtQuick

QtObject {
    readonly property color window: "#ff0f1117"
    // Overlay cards and the details panel.
    readonly property color panel: "#ff181b23"
    // Text fields, the cover frame, a hovered button.
    readonly property color field: "#ff232733"
    readonly property color text: "#fff3f4f7"
    readonly property color text_muted: "#ffa8aebd"
    readonly property color accent: "#ffffb454"
    // Black at 200 of 255 over everything behind an open overlay.
    readonly property color dim: "#c8000000"
}
