import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Couchwave.Ui

// The bottom-sheet frame: a card at most 440 wide at the bottom of the window, with an
// optional centred header. A tap beside the card closes it with no result.
Popup {
    id: panel
    objectName: "popupPanel"

    property string title
    property string message
    property bool alert: false
    property real panelPadding: 16
    property real bottomPadding_: panelPadding
    default property alias child: body.data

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
    padding: 0
    closePolicy: Popup.CloseOnEscape
    background: Item {}

    onClosed: Navigator.cancel(panel)

    contentItem: Item {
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
            width: Math.min(parent.width, 440)
            height: Math.min(column.implicitHeight, parent.height * 0.5625)
            radius: 24
            color: panel.alert ? Theme.errorContainer : Theme.surface
            Behavior on height {
                NumberAnimation { duration: 200 }
            }
            // Square bottom corners.
            Rectangle {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: 24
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
                    Label {
                        objectName: "popupTitle"
                        visible: panel.title !== ""
                        Layout.fillWidth: true
                        text: panel.title
                        textFormat: Text.PlainText
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        font.weight: Font.Bold
                        font.pixelSize: 18
                        color: panel.alert ? Theme.onErrorContainer : Theme.onSurface
                    }
                    Label {
                        objectName: "popupMessage"
                        visible: panel.message !== ""
                        Layout.fillWidth: true
                        Layout.leftMargin: 10
                        Layout.rightMargin: 10
                        Layout.topMargin: 16
                        Layout.bottomMargin: 20
                        text: panel.message
                        textFormat: Text.PlainText
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        color: panel.alert ? Theme.onErrorContainer : Theme.onSurface
                    }
                }
                Item {
                    id: body
                    objectName: "popupBody"
                    Layout.fillWidth: true
                    Layout.leftMargin: panel.panelPadding
                    Layout.rightMargin: panel.panelPadding
                    Layout.topMargin: (panel.title !== "" || panel.message !== "") ? 0 : panel.panelPadding
                    Layout.bottomMargin: panel.bottomPadding_
                    implicitHeight: childrenRect.height
                }
            }
        }
    }
}
