// HandheldCaseFrame: the handheld case's grey band across the top of the cover, with a light line.
import QtQuick
import Velto

Item {
    id: handheld
    objectName: "handheldCase"

    required property var host

    width: host.cover_width
    height: host.cover_height

    Rectangle {
        id: case_band
        objectName: "caseBand"
        width: handheld.host.cover_width
        height: handheld.host.band_height
        radius: 6
        gradient: Gradient {
            GradientStop { position: 0.0; color: "#4a4e57" }
            GradientStop { position: 1.0; color: "#33363d" }
        }

        Rectangle {
            id: band_line
            objectName: "bandLine"
            x: handheld.host.cover_width * 0.08
            y: handheld.host.band_height * 0.42
            width: handheld.host.cover_width * 0.3
            height: 2
            color: "#55ffffff"
        }
    }
}
