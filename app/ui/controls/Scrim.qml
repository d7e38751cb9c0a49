import QtQuick
import Couchwave.Ui

// What a modal dialog, sheet or drawer lays over the page (its `Overlay.modal`): it darkens
// the page in both themes.
Rectangle {
    color: Theme.scrim
    Behavior on opacity {
        NumberAnimation { duration: 150 }
    }
}
