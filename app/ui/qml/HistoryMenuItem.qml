import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Couchwave.Ui

// A menu entry with an icon before its label, both in the entry's colour; screen readers
// and Return press it as a click does.
MenuItem {
    id: item

    property string glyph
    property color itemColor: Theme.onSurface

    focusPolicy: Qt.StrongFocus
    contentItem: RowLayout {
        spacing: Theme.spacingM
        IconGlyph {
            glyph: item.glyph
            size: Theme.iconSizeSmall
            color: item.itemColor
            opacity: item.enabled ? 1 : 0.38
        }
        PlainLabel {
            Layout.fillWidth: true
            text: item.text
            font.pixelSize: Theme.fontBody
            color: item.itemColor
            opacity: item.enabled ? 1 : 0.38
        }
    }

    Accessible.role: Accessible.MenuItem
    Accessible.name: text
    Accessible.onPressAction: if (item.enabled) item.triggered()
    Keys.onReturnPressed: if (item.enabled) item.triggered()
    Keys.onEnterPressed: if (item.enabled) item.triggered()
}
