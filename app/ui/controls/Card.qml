import QtQuick
import QtQuick.Controls
import Couchwave.Ui

// A rounded surface that holds one group of content: a hint, a section of settings, the
// placeholder of a list still being filled. No border unless one is given.
Pane {
    id: card

    property real radius: Theme.spacingL
    property color fill: Theme.surface
    property real borderWidth: 0
    property color borderColor: Theme.outline
    // The surface's own opacity, for a placeholder that pulses while it waits.
    property real fillOpacity: 1

    background: Rectangle {
        radius: card.radius
        color: card.fill
        opacity: card.fillOpacity
        border.width: card.borderWidth
        border.color: card.borderColor
    }
}
