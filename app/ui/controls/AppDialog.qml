import QtQuick
import QtQuick.Controls
import Couchwave.I18n
import Couchwave.Ui

// The centred dialog frame: a title and a content at most 372 wide, the actions below.
// It answers through the navigator; closing it any other way (Escape) answers nothing.
Dialog {
    id: dialog
    objectName: "appDialog"

    readonly property real maxContentWidth: Theme.dialogContentWidth
    readonly property RootApp rootWindow: ApplicationWindow.window as RootApp
    // The window's height above a bottom notice: the dialog keeps its buttons in it.
    readonly property real roomHeight: !parent ? 0
        : Math.max(0, parent.height - (rootWindow ? rootWindow.noticeBottomRoom : 0))

    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    Overlay.modal: Scrim {}
    width: Math.min(dialog.maxContentWidth + leftPadding + rightPadding, parent ? parent.width - 2 * Theme.spacingL : maxContentWidth + 2 * Theme.spacingL)
    height: Math.min(implicitHeight, parent ? roomHeight - 2 * Theme.spacingL : implicitHeight)
    // Centred in the window, moved up only as far as a notice below needs.
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? Math.max(0, Math.min((parent.height - height) / 2, roomHeight - Theme.spacingL - height)) : 0

    // Titles may carry another device's name: never read as markup.
    header: PlainLabel {
        objectName: "dialogTitle"
        visible: dialog.title.length > 0
        text: dialog.title
        wrapMode: Text.Wrap
        font.bold: true
        font.pixelSize: Theme.fontTitle
        padding: Theme.spacingXl
        bottomPadding: 0
        color: Theme.onSurface
        // Dialogs live in the window's overlay, outside the pages' mirroring: each part
        // mirrors itself.
        LayoutMirroring.enabled: Tr.rightToLeft
    }

    // Tab goes down the dialog as it reads: the title's controls, the content, then the
    // buttons (the frame would otherwise take the buttons before the content).
    function orderFocusChain() {
        if (dialog.header)
            FocusOrder.placeBefore(dialog.header, dialog.contentItem);
        if (dialog.footer)
            FocusOrder.placeAfter(dialog.footer, dialog.contentItem);
    }

    onAboutToShow: orderFocusChain()
    // The frame's item (the content's parent) holds the title, the content and the buttons.
    onOpened: FocusOrder.focusFirstControl(dialog.contentItem.parent)

    function answer(result) {
        Navigator.finish(dialog, result);
    }

    onClosed: Navigator.cancel(dialog)
}
