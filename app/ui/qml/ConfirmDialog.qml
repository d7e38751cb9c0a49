import QtQuick
import QtQuick.Controls
import Couchwave.I18n
import Couchwave.Ui

// A yes-or-no question: "OK" answers true, "Cancel" false, Escape nothing.
AppDialog {
    id: dialog
    objectName: "confirmDialog"

    property string message

    contentItem: ScrollView {
        contentWidth: availableWidth
        Label {
            objectName: "confirmMessage"
            width: parent.width
            text: dialog.message
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
        }
    }

    footer: DialogButtonBox {
        Button {
            objectName: "cancelButton"
            text: Tr.common.cancel
            flat: true
            onClicked: dialog.answer(false)
        }
        Button {
            objectName: "okButton"
            text: Tr.common.ok
            highlighted: true
            onClicked: dialog.answer(true)
        }
    }
}
