import QtQuick
import QtQuick.Layouts
import Couchwave.Ui

// One destination of the drawer or the side panel.
AppDelegate {
    id: entry
    property string glyph
    property bool selected: false
    property bool warning: false

    readonly property color contentColor: warning ? Theme.error : selected ? Theme.primary : Theme.onSurface

    Layout.fillWidth: true
    highlighted: selected
    leftPadding: Theme.spacingL + Theme.spacingXs
    rightPadding: Theme.spacingL
    Accessible.selected: selected
    contentItem: RowLayout {
        spacing: Theme.spacingM
        IconGlyph {
            glyph: entry.glyph
            size: Theme.iconSizeSmall
            color: entry.contentColor
        }
        PlainLabel {
            Layout.fillWidth: true
            text: entry.text
            wrapMode: Text.Wrap
            font.pixelSize: Theme.fontBody
            font.weight: entry.selected ? Font.DemiBold : Font.Normal
            color: entry.contentColor
        }
    }
}
