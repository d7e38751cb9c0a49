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
    // A multi-line field grows to this many lines, then scrolls.
    readonly property int maxLines: 10

    readonly property string text: multiline ? area.text : field.text

    function submit() {
        if (dialog.opened)
            dialog.answer(dialog.text.trim());
    }

    onOpened: (multiline ? area : field).forceActiveFocus()

    Item {
        anchors.fill: parent
        LayoutMirroring.enabled: Tr.rightToLeft
        LayoutMirroring.childrenInherit: true
        implicitWidth: dialog.maxContentWidth
        // A long text scrolls inside its ten lines; the dialog does not grow past them.
        implicitHeight: dialog.multiline ? areaScroller.height : field.implicitHeight
        TextField {
            id: field
            objectName: "textField"
            visible: !dialog.multiline
            width: parent.width
            text: dialog.initialText
            placeholderText: dialog.hint
            focus: !dialog.multiline
            Accessible.name: dialog.hint !== "" ? dialog.hint : dialog.title
            inputMethodHints: dialog.digitsOnly ? Qt.ImhDigitsOnly : Qt.ImhNone
            validator: dialog.digitsOnly ? digits : null
            onAccepted: dialog.submit()
        }
        ScrollView {
            id: areaScroller
            objectName: "textAreaScroller"
            visible: dialog.multiline
            width: parent.width
            height: Math.min(area.implicitHeight, area.font.pixelSize * 1.5 * dialog.maxLines + area.topPadding + area.bottomPadding)
            TextArea {
                id: area
                objectName: "textArea"
                text: dialog.initialText
                placeholderText: dialog.hint
                wrapMode: TextEdit.Wrap
                Accessible.name: dialog.hint !== "" ? dialog.hint : dialog.title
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
        LayoutMirroring.enabled: Tr.rightToLeft
        LayoutMirroring.childrenInherit: true
        AppButton {
            objectName: "cancelButton"
            text: Tr.common.cancel
            flat: true
            onClicked: dialog.close()
        }
        AppButton {
            objectName: "okButton"
            text: Tr.common.ok
            filled: true
            onClicked: dialog.submit()
        }
    }
}
