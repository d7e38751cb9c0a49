import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Couchwave.Ui

// The text button of every screen: flat, filled, or filled in the alert colours. It can
// be reached with Tab, pressed with Return or Space, and pressed by screen readers.
Button {
    id: button

    property bool filled: false
    property bool alert: false

    readonly property color fillColor: alert ? Theme.error : Theme.primary
    readonly property color contentColor: !filled ? (alert ? Theme.error : Theme.primary)
        : alert ? Theme.onError : Theme.onPrimary

    focusPolicy: Qt.StrongFocus
    flat: !filled
    highlighted: filled
    Material.accent: fillColor
    Material.foreground: contentColor
    font.pixelSize: Theme.fontBody

    contentItem: PlainLabel {
        text: button.text
        font: button.font
        color: button.contentColor
        opacity: button.enabled ? 1 : Theme.disabledOpacity
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.onPressAction: button.clicked()
    Keys.onReturnPressed: button.clicked()
    Keys.onEnterPressed: button.clicked()

    FocusRing {
        anchors.margins: Theme.focusRingMargin
        shown: button.visualFocus
    }
}
