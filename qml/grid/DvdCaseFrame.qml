// DvdCaseFrame: the DVD case's darker, rounder spine along the cover's left edge,
// under the plastic's sheen.
import QtQuick
import Velto

Item {
    id: dvd
    objectName: "dvdCase"

    required property var host

    width: host.cover_width
    height: host.cover_height

    Rectangle {
        id: spine
        objectName: "spine"
        width: dvd.host.spine_width
        height: dvd.host.cover_height
        radius: 6
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0.0; color: "#0d0e12" }
            GradientStop { position: 0.6; color: "#2b2f38" }
            GradientStop { position: 1.0; color: "#15171c" }
        }
    }

    // The plastic's sheen lies over the spine.
    PlasticCaseSheen { host: dvd.host }
}
