import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Couchwave.I18n
import Couchwave.Ui

// Draws the one notice above every page and dialog and dismisses it when its time is up.
Popup {
    id: host
    objectName: "snackbarHost"

    property bool compact: false
    property int shownId: -1

    parent: Overlay.overlay
    z: 1000
    modal: false
    focus: false
    closePolicy: Popup.NoAutoClose
    padding: 0
    width: Math.min(parent ? parent.width - 24 : 500, 500)
    x: parent ? (parent.width - width) / 2 : 0
    y: !parent ? 0 : Snackbar.atTop ? (compact ? 48 : 12) : parent.height - height - (compact ? 40 : 12)
    visible: Snackbar.shown
    Behavior on y {
        NumberAnimation { duration: 200 }
    }

    Timer {
        id: timer
        objectName: "snackbarTimer"
        onTriggered: Snackbar.dismiss(host.shownId)
    }

    Connections {
        target: Snackbar
        function onCurrentChanged() { host.follow(); }
    }

    function follow() {
        timer.stop();
        host.shownId = Snackbar.currentId;
        if (Snackbar.shown) {
            timer.interval = Snackbar.durationMs;
            timer.start();
        }
    }

    background: Rectangle {
        objectName: "snackbarCard"
        radius: 5
        color: Snackbar.isError ? Theme.errorContainer : Theme.noticeBackground
        Behavior on color {
            ColorAnimation { duration: 200 }
        }
    }

    contentItem: RowLayout {
        spacing: 0
        DragHandler {
            id: swipe
            target: null
            xAxis.enabled: false
            onActiveChanged: {
                if (!active && (Snackbar.atTop ? -translation.y : translation.y) > 24)
                    Snackbar.dismiss(host.shownId);
            }
        }
        Item { Layout.preferredWidth: 16 }
        Label {
            objectName: "snackbarIcon"
            visible: Snackbar.isError
            text: "\u26A0"
            color: Snackbar.isError ? Theme.onErrorContainer : Theme.noticeForeground
            Layout.rightMargin: 10
        }
        Label {
            objectName: "snackbarText"
            Layout.fillWidth: true
            Layout.topMargin: 14
            Layout.bottomMargin: 14
            text: Snackbar.message
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Snackbar.isError ? Theme.onErrorContainer : Theme.noticeForeground
        }
        ToolButton {
            objectName: "snackbarClose"
            text: "\u2715"
            Material.foreground: Snackbar.isError ? Theme.onErrorContainer : Theme.noticeForeground
            ToolTip.text: Tr.common.close
            ToolTip.visible: hovered
            onClicked: Snackbar.dismiss(host.shownId)
        }
    }
}
