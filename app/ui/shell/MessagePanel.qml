import QtQuick
import Couchwave.Ui

// A sheet with a title, a message and one button that answers true.
PopupPanel {
    id: panel
    objectName: "messagePanel"

    property string buttonLabel

    bottomPadding_: Theme.spacingXl + 2

    AppButton {
        objectName: "messageButton"
        width: parent.width
        text: panel.buttonLabel
        filled: true
        alert: panel.alert
        focus: true
        onClicked: panel.answer(true)
    }
}
