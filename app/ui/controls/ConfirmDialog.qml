import QtQuick
import QtQuick.Controls
import Couchwave.I18n
import Couchwave.Ui

// A yes-or-no question: "OK" answers true, "Cancel" false, Escape nothing.
AppDialog {
    id: dialog
    objectName: "confirmDialog"

    property string message

    contentItem: DialogScrollView {
        name: dialog.title
        LayoutMirroring.enabled: Tr.rightToLeft
        LayoutMirroring.childrenInherit: true
        PlainLabel {
            objectName: "confirmMessage"
            width: parent.width
            text: dialog.message
            wrapMode: Text.Wrap
            color: Theme.onSurface
        }
    }

    footer: DialogButtonBox {
        LayoutMirroring.enabled: Tr.rightToLeft
        LayoutMirroring.childrenInherit: true
        AppButton {
            objectName: "cancelButton"
            text: Tr.common.cancel
            flat: true
            onClicked: dialog.answer(false)
        }
        AppButton {
            objectName: "okButton"
            text: Tr.common.ok
            filled: true
            focus: true
            onClicked: dialog.answer(true)
        }
    }
}
