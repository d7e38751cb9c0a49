import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Couchwave.Ui

// A sheet with a title, a message and one button that answers true.
PopupPanel {
    id: panel
    objectName: "messagePanel"

    property string buttonLabel

    bottomPadding_: 26

    Button {
        objectName: "messageButton"
        width: parent.width
        text: panel.buttonLabel
        highlighted: true
        Material.accent: panel.alert ? Theme.error : Theme.primary
        Material.foreground: panel.alert ? Theme.onError : Theme.onPrimary
        onClicked: panel.answer(true)
    }
}
