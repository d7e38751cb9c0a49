import QtQuick
import Couchwave.I18n
import Couchwave.Ui

// The wide layout's side panel: the page gradient showing through, lined up with the
// page's own (on the right for right-to-left text, so no seam shows), and a faint line on
// its inner edge.
Item {
    id: panel
    clip: true

    PageBackdrop {
        x: Tr.rightToLeft ? -(panel.Window.width - panel.width) : 0
        width: panel.Window.width
        height: panel.height
        opacity: Theme.sidePanelBackdropAlpha
    }

    Rectangle {
        width: 1
        height: parent.height
        // Anchors follow the mirroring: the inner edge is the right one, or the left one.
        anchors.right: parent.right
        color: Qt.alpha(Theme.outline, Theme.dividerAlpha)
    }
}
