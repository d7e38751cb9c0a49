import QtQuick
import QtQuick.Controls
import Couchwave.Ui

// A tooltip in the notice colours, which read clearly on either theme.
ToolTip {
    id: tip
    // Long hints wrap.
    width: Math.min(implicitWidth, Theme.hintMaxWidth)
    contentItem: PlainLabel {
        text: tip.text
        font.pixelSize: Theme.fontLabel
        color: Theme.noticeForeground
        wrapMode: Text.Wrap
    }
    background: Rectangle {
        // It never takes a key: Escape stays the page's.
        readonly property bool passivePopup: true
        radius: Theme.spacingXs
        color: Theme.noticeBackground
    }
}
