import QtQuick
import QtQuick.Controls
import Couchwave.Ui

// Stands in for a tab's screen until that screen exists.
Item {
    id: placeholder
    property string label

    Label {
        anchors.centerIn: parent
        text: placeholder.label
        textFormat: Text.PlainText
        font.pixelSize: 22
        color: Theme.onSurface
        opacity: 0.6
    }
}
