import QtQuick
import QtQuick.Controls
import Couchwave.Ui

// The base of every list entry and destination: it says what it is to screen readers,
// answers their "Press", and is reached with Tab and pressed with Return or Space.
ItemDelegate {
    id: delegate

    focusPolicy: Qt.StrongFocus

    // A plain ItemDelegate offers no action: as a button it answers "Press".
    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.onPressAction: delegate.clicked()
    Keys.onReturnPressed: delegate.clicked()
    Keys.onEnterPressed: delegate.clicked()

    FocusRing {
        anchors.margins: Theme.focusRingMargin
        shown: delegate.visualFocus
    }
}
