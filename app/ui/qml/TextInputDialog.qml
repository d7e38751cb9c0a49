import QtQuick
import QtQuick.Controls
import Couchwave.I18n
import Couchwave.Ui

// A one-field prompt: "OK" (or Enter in a one-line field) answers the trimmed text.
AppDialog {
    id: dialog
    objectName: "textInputDialog"

    property string initialText
    property string hint
    property bool digitsOnly: false
    property bool multiline: false

    readonly property string text: multiline ? area.text : field.text

    function submit() {
        if (dialog.opened)
            dialog.answer(dialog.text.trim());
    }

    onOpened: (multiline ? area : field).forceActiveFocus()

    contentItem: Item {
        implicitWidth: dialog.maxContentWidth
        implicitHeight: dialog.multiline ? area.implicitHeight : field.implicitHeight
        TextField {
            id: field
            objectName: "textField"
            visible: !dialog.multiline
            width: parent.width
            text: dialog.initialText
            placeholderText: dialog.hint
            focus: !dialog.multiline
            inputMethodHints: dialog.digitsOnly ? Qt.ImhDigitsOnly : Qt.ImhNone
            validator: dialog.digitsOnly ? digits : null
            onAccepted: dialog.submit()
        }
        ScrollView {
            visible: dialog.multiline
            width: parent.width
            height: Math.min(area.implicitHeight, area.font.pixelSize * 1.5 * 10 + area.topPadding + area.bottomPadding)
            TextArea {
                id: area
                objectName: "textArea"
                text: dialog.initialText
                placeholderText: dialog.hint
                wrapMode: TextEdit.Wrap
                inputMethodHints: dialog.digitsOnly ? Qt.ImhDigitsOnly : Qt.ImhNone
                onTextChanged: {
                    if (dialog.digitsOnly && /[^0-9]/.test(text))
                        text = text.replace(/[^0-9]/g, "");
                }
            }
        }
        RegularExpressionValidator {
            id: digits
            regularExpression: /[0-9]*/
        }
    }

    footer: DialogButtonBox {
        Button {
            objectName: "cancelButton"
            text: Tr.common.cancel
            flat: true
            onClicked: dialog.close()
        }
        Button {
            objectName: "okButton"
            text: Tr.common.ok
            highlighted: true
            onClicked: dialog.submit()
        }
    }
}
