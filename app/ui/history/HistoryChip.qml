import QtQuick
import QtQuick.Layouts
import Couchwave.Ui

// A device chip of the history tab, or its chip for all devices: checked while chosen.
AppDelegate {
    id: chip
    property string glyph
    property bool selected: false
    height: Theme.chipHeight
    leftPadding: Theme.spacingM
    rightPadding: Theme.spacingM
    topPadding: 0
    bottomPadding: 0
    Accessible.checkable: true
    Accessible.checked: selected
    background: Rectangle {
        radius: Theme.chipRadius
        color: chip.selected ? Theme.primaryContainer : "transparent"
        border.width: chip.selected ? 0 : 1
        border.color: Theme.outline
    }
    contentItem: RowLayout {
        spacing: Theme.spacingXs
        IconGlyph {
            visible: chip.glyph !== ""
            glyph: chip.glyph
            size: Theme.iconSizeSmall
            color: chip.selected ? Theme.onPrimaryContainer : Theme.onSurface
        }
        PlainLabel {
            text: chip.text
            font.pixelSize: Theme.fontBody
            color: chip.selected ? Theme.onPrimaryContainer : Theme.onSurface
        }
    }
}
