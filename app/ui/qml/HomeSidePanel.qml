import QtQuick
import Couchwave.Ui

// The wide layout's side panel: the page gradient showing through (so it lines up with
// the page) and a faint line on its inner edge.
Item {
    id: panel
    clip: true

    PageBackdrop {
        x: panel.LayoutMirroring.enabled ? -(panel.Window.width - panel.width) : 0
        width: panel.Window.width
        height: panel.height
        opacity: Theme.dark ? 0.93 : 0.95
    }

    Rectangle {
        width: 1
        height: parent.height
        anchors.right: panel.LayoutMirroring.enabled ? undefined : parent.right
        anchors.left: panel.LayoutMirroring.enabled ? parent.left : undefined
        color: Qt.alpha(Theme.outline, 0.5)
    }
}
