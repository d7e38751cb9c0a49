import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Couchwave.I18n
import Couchwave.Ui

// The bottom-sheet frame: a card at most 440 wide at the bottom of the window, with an
// optional centred header. A tap beside the card closes it with no result.
Popup {
    id: panel
    objectName: "popupPanel"

    property string title
    property string message
    property bool alert: false
    property real panelPadding: Theme.spacingL
    property real bottomPadding_: panelPadding
    default property alias child: body.data
    // A sheet steps aside for a page opened from it: it hides without answering, and shows
    // again (taking the focus back) when it comes back.
    property bool steppedAside: false
    // Set by the navigator once the sheet's route has closed: a sheet that stepped aside
    // then stays gone when the page opened from it closes.
    property bool routeClosed: false
    readonly property RootApp rootWindow: card.ApplicationWindow.window as RootApp
    readonly property real noticeRoom: rootWindow ? rootWindow.noticeBottomRoom : 0

    function answer(result) {
        Navigator.finish(panel, result);
    }

    parent: Overlay.overlay
    x: 0
    y: 0
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    modal: true
    focus: true
    dim: true
    Overlay.modal: Scrim {}
    padding: 0
    closePolicy: Popup.CloseOnEscape
    background: Item {}

    onSteppedAsideChanged: {
        if (steppedAside)
            close();
        else if (!routeClosed)
            open();
    }
    onClosed: {
        if (!steppedAside)
            Navigator.cancel(panel);
    }

    // The focus goes through to the sheet's first control, not to the sheet itself.
    FocusScope {
        anchors.fill: parent
        focus: true
        // Sheets live in the window's overlay, outside the pages' mirroring.
        LayoutMirroring.enabled: Tr.rightToLeft
        LayoutMirroring.childrenInherit: true

        MouseArea {
            objectName: "popupBackdrop"
            anchors.fill: parent
            onClicked: Navigator.cancel(panel)
        }

        Rectangle {
            id: card
            objectName: "popupCard"
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            width: Math.min(parent.width, Theme.sheetMaxWidth)
            height: Math.min(column.implicitHeight, parent.height * 0.5625)
            radius: Theme.sheetRadius
            color: panel.alert ? Theme.errorContainer : Theme.surface
            Behavior on height {
                NumberAnimation { duration: 200 }
            }
            // Square bottom corners.
            Rectangle {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: Theme.sheetRadius
                color: parent.color
            }
            MouseArea {
                anchors.fill: parent
            }

            ColumnLayout {
                id: column
                anchors.left: parent.left
                anchors.right: parent.right
                spacing: 0
                ColumnLayout {
                    objectName: "popupHeader"
                    visible: panel.title !== "" || panel.message !== ""
                    Layout.fillWidth: true
                    Layout.leftMargin: panel.panelPadding
                    Layout.rightMargin: panel.panelPadding
                    Layout.topMargin: panel.panelPadding
                    spacing: 0
                    PlainLabel {
                        objectName: "popupTitle"
                        visible: panel.title !== ""
                        Layout.fillWidth: true
                        text: panel.title
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        font.weight: Font.Bold
                        font.pixelSize: Theme.fontTitleSmall
                        color: panel.alert ? Theme.onErrorContainer : Theme.onSurface
                    }
                    PlainLabel {
                        objectName: "popupMessage"
                        visible: panel.message !== ""
                        Layout.fillWidth: true
                        Layout.leftMargin: Theme.spacingS + 2
                        Layout.rightMargin: Theme.spacingS + 2
                        Layout.topMargin: Theme.spacingL
                        Layout.bottomMargin: Theme.spacingXl - Theme.spacingXs
                        text: panel.message
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        color: panel.alert ? Theme.onErrorContainer : Theme.onSurface
                    }
                }
                FocusScope {
                    id: body
                    objectName: "popupBody"
                    focus: true
                    Layout.fillWidth: true
                    Layout.leftMargin: panel.panelPadding
                    Layout.rightMargin: panel.panelPadding
                    Layout.topMargin: (panel.title !== "" || panel.message !== "") ? 0 : panel.panelPadding
                    // A notice at the bottom of the window stands over the card: the
                    // content keeps above it.
                    Layout.bottomMargin: Math.max(panel.bottomPadding_, panel.noticeRoom)
                    implicitHeight: childrenRect.height
                }
            }
        }
    }
}
