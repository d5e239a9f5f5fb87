// ArtStyleCase: the little case of an art style's tile, centred in its 132 × 110 preview: its body by
// style, and the parts that style has: a spine strip and a sheen (jewel and DVD cases), a top band
// (handheld), a label (cartridge) or a shaded side (big box). A style outside 1-6 draws as Covers.
import QtQuick
import Velto

Rectangle {
    id: body

    required property int style

    readonly property int shape: body.style >= 1 && body.style <= 6 ? body.style : 0

    x: (132 - body.width) / 2
    y: (110 - body.height) / 2
    width: [44, 104, 70, 44, 44, 56, 56][body.shape]
    height: [66, 49, 62, 62, 72, 62, 72][body.shape]
    radius: [0, 0, 2, 4, 4, 6, 0][body.shape]
    color: body.shape === 4 ? "#ffe9eaee" : body.shape === 5 ? "#ff8c9099" : "#ff6b7280"
    border.width: 0

    Loader { objectName: "ArtStyleCaseSpine"; active: body.style === 2 || body.style === 3; sourceComponent: Component { ArtStyleCaseSpine { width: body.style === 2 ? 7 : 4; height: body.height } } } // qmllint disable unqualified
    Loader { objectName: "ArtStyleCaseTopBand"; active: body.style === 4; sourceComponent: Component { ArtStyleCaseTopBand { width: body.width } } } // qmllint disable unqualified
    Loader { objectName: "ArtStyleCaseLabel"; active: body.style === 5; sourceComponent: Component { ArtStyleCaseLabel { width: body.width - 12; height: body.height - 18 } } } // qmllint disable unqualified
    Loader { objectName: "ArtStyleCaseSideShade"; active: body.style === 6; sourceComponent: Component { ArtStyleCaseSideShade { x: body.width - 6; height: body.height } } } // qmllint disable unqualified
    Loader { objectName: "ArtStyleCaseSheen"; active: body.style === 2 || body.style === 3; sourceComponent: Component { ArtStyleCaseSheen { width: body.width; height: body.height } } } // qmllint disable unqualified
}
