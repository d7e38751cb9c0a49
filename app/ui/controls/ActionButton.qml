import QtQuick
import Couchwave.Ui

// The floating action button of a tab: an icon on the primary container colour.
IconButton {
    id: button

    width: Theme.actionButtonSize
    height: Theme.actionButtonSize
    contentColor: button.enabled ? Theme.onPrimaryContainer : Theme.onSurface

    background: Rectangle {
        radius: Theme.spacingL
        // Disabled (nothing to act on), it steps back as Material's buttons do.
        color: button.enabled ? Theme.primaryContainer : Qt.alpha(Theme.onSurface, Theme.disabledContainerAlpha)
        border.width: button.visualFocus ? Theme.focusRingWidth : 0
        border.color: Theme.onPrimaryContainer
    }
}
