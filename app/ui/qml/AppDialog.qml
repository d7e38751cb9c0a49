import QtQuick
import QtQuick.Controls
import Couchwave.Ui

// The centred dialog frame: a title and a content at most 372 wide, the actions below.
// It answers through the navigator; closing it any other way (Escape) answers nothing.
Dialog {
    id: dialog
    objectName: "appDialog"

    readonly property real maxContentWidth: 372

    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    anchors.centerIn: parent
    width: Math.min(dialog.maxContentWidth + leftPadding + rightPadding, parent ? parent.width - 32 : 404)
    height: Math.min(implicitHeight, parent ? parent.height - 32 : implicitHeight)

    // Titles may carry another device's name: never read as markup.
    header: Label {
        objectName: "dialogTitle"
        visible: dialog.title.length > 0
        text: dialog.title
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.bold: true
        font.pixelSize: 20
        padding: 24
        bottomPadding: 0
    }

    function answer(result) {
        Navigator.finish(dialog, result);
    }

    onClosed: Navigator.cancel(dialog)
}
