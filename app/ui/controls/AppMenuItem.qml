import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Couchwave.Ui

// The entry of every menu: an optional icon before its label and one after it, in the
// entry's colour. Screen readers hear a menu item and press it as a click does; Return
// chooses it too.
MenuItem {
    id: item

    property string glyph
    property string trailingGlyph
    property color itemColor: Theme.onSurface

    function choose() {
        if (item.enabled)
            item.triggered();
    }

    focusPolicy: Qt.StrongFocus
    // A checkable entry shows what is chosen with its own trailing mark, not a check box;
    // screen readers still hear it checked.
    indicator: null
    contentItem: RowLayout {
        spacing: Theme.spacingM
        IconGlyph {
            visible: item.glyph !== ""
            glyph: item.glyph
            size: Theme.iconSizeSmall
            color: item.itemColor
            opacity: item.enabled ? 1 : Theme.disabledOpacity
        }
        PlainLabel {
            Layout.fillWidth: true
            text: item.text
            font.pixelSize: Theme.fontBody
            color: item.itemColor
            opacity: item.enabled ? 1 : Theme.disabledOpacity
        }
        IconGlyph {
            objectName: item.objectName + "_trailing"
            visible: item.trailingGlyph !== ""
            glyph: item.trailingGlyph
            size: Theme.iconSizeSmall
            color: item.itemColor
        }
    }

    Accessible.role: Accessible.MenuItem
    Accessible.name: text
    Accessible.onPressAction: item.choose()
    Keys.onReturnPressed: item.choose()
    Keys.onEnterPressed: item.choose()
}
