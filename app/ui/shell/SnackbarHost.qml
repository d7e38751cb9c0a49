import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Couchwave.I18n
import Couchwave.Ui

// Draws the one notice above every page and dialog and dismisses it when its time is up.
Popup {
    id: host
    objectName: "snackbarHost"

    property bool compact: false
    property int shownId: -1
    readonly property real bottomGap: compact ? 40 : 12
    // How far a bottom notice reaches up from the bottom of the window, with a little air
    // above it: bottom sheets keep their content out of it.
    readonly property real bottomRoom: Snackbar.shown && !Snackbar.atTop ? bottomGap + height + Theme.spacingS : 0

    parent: Overlay.overlay
    z: 1000
    modal: false
    focus: false
    closePolicy: Popup.NoAutoClose
    padding: 0
    width: Math.min(parent ? parent.width - 2 * Theme.spacingM : Theme.noticeMaxWidth, Theme.noticeMaxWidth)
    x: parent ? (parent.width - width) / 2 : 0
    y: !parent ? 0 : Snackbar.atTop ? (compact ? 48 : 12) : parent.height - height - bottomGap

    // Screen readers hear each notice once, as it shows, by its text: a notification, not a
    // dialog, and it takes no focus.
    readonly property int screenReaderRole: Accessible.Notification
    readonly property string title: Snackbar.message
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
    // A notice posted while there was no window shows, and goes, in the one made now.
    Component.onCompleted: follow()

    function follow() {
        timer.stop();
        const replaced = host.visible && host.shownId !== Snackbar.currentId;
        host.shownId = Snackbar.currentId;
        if (!Snackbar.shown) {
            host.close();
            return;
        }
        // A notice that replaces another shows afresh, so that it is announced too.
        if (replaced)
            host.close();
        host.open();
        timer.interval = Snackbar.durationMs;
        timer.start();
    }

    background: Rectangle {
        objectName: "snackbarCard"
        // It never takes a key: Escape stays the page's.
        readonly property bool passivePopup: true
        radius: Theme.noticeRadius
        color: Snackbar.isError ? Theme.errorContainer : Theme.noticeBackground
        Behavior on color {
            ColorAnimation { duration: 200 }
        }
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0
        LayoutMirroring.enabled: Tr.rightToLeft
        LayoutMirroring.childrenInherit: true
        DragHandler {
            id: swipe
            // The notice the swipe began on: a newer one posted meanwhile stays.
            property int swipedId: -1
            property bool swipedAtTop: false
            target: null
            xAxis.enabled: false
            onActiveChanged: {
                if (active) {
                    swipedId = host.shownId;
                    swipedAtTop = Snackbar.atTop;
                } else if ((swipedAtTop ? -translation.y : translation.y) > Theme.spacingXl) {
                    Snackbar.dismiss(swipedId);
                }
            }
        }
        Item { Layout.preferredWidth: Theme.spacingL }
        IconGlyph {
            objectName: "snackbarIcon"
            visible: Snackbar.isError
            glyph: Icons.error
            color: Snackbar.isError ? Theme.onErrorContainer : Theme.noticeForeground
            Layout.rightMargin: Theme.spacingS + 2
        }
        PlainLabel {
            objectName: "snackbarText"
            Layout.fillWidth: true
            Layout.topMargin: Theme.spacingM + 2
            Layout.bottomMargin: Theme.spacingM + 2
            text: Snackbar.message
            // The notice itself reads this text.
            Accessible.ignored: true
            wrapMode: Text.Wrap
            color: Snackbar.isError ? Theme.onErrorContainer : Theme.noticeForeground
        }
        IconButton {
            objectName: "snackbarClose"
            glyph: Icons.close
            contentColor: Snackbar.isError ? Theme.onErrorContainer : Theme.noticeForeground
            text: Tr.common.close
            onClicked: Snackbar.dismiss(host.shownId)
        }
    }
}
