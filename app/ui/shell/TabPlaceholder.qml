import QtQuick
import Couchwave.Ui

// Stands in for a tab's screen until that screen exists.
Item {
    id: placeholder
    property string label

    PlainLabel {
        anchors.centerIn: parent
        text: placeholder.label
        font.pixelSize: Theme.fontHeadline
        color: Theme.onSurface
    }
}
