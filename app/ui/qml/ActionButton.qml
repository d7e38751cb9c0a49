import QtQuick
import Couchwave.Ui

// The floating action button of a tab: an icon on the primary container colour.
IconButton {
    id: button

    width: Theme.actionButtonSize
    height: Theme.actionButtonSize
    contentColor: Theme.onPrimaryContainer

    background: Rectangle {
        radius: Theme.spacingL
        color: Theme.primaryContainer
        border.width: button.visualFocus ? Theme.focusRingWidth : 0
        border.color: Theme.onPrimaryContainer
    }
}
