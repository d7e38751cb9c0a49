import QtQuick
import Couchwave.I18n
import Couchwave.Ui

// The page gradient over the surface colour: three scheme colours, faint, rotated by 15
// degrees (the other way for right-to-left text).
Item {
    id: backdrop
    clip: true

    property real layerOpacity: 1

    Rectangle {
        anchors.fill: parent
        color: Theme.surface
    }

    Rectangle {
        readonly property real diagonal: Math.sqrt(backdrop.width * backdrop.width + backdrop.height * backdrop.height)
        anchors.centerIn: parent
        width: diagonal
        height: diagonal
        rotation: Tr.rightToLeft ? -15 : 15
        opacity: backdrop.layerOpacity
        gradient: Gradient {
            GradientStop { position: 0.0; color: Qt.alpha(Theme.primary, Theme.gradientPrimaryAlpha) }
            GradientStop { position: 0.32; color: Qt.alpha(Theme.secondary, Theme.gradientSecondaryAlpha) }
            GradientStop { position: 1.0; color: Qt.alpha(Theme.tertiary, Theme.gradientTertiaryAlpha) }
        }
    }
}
