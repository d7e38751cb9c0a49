import QtQuick
import Couchwave.Ui

// The keyboard focus mark of a control: a ring in the primary colour while the control
// has focus from the keyboard.
Rectangle {
    property bool shown: false
    property real ringRadius: 4

    anchors.fill: parent
    visible: shown
    color: "transparent"
    radius: ringRadius
    // Without a stroke it makes no scene-graph node: every control has a ring, and most
    // never show it.
    border.width: shown ? Theme.focusRingWidth : 0
    border.color: Theme.primary
}
