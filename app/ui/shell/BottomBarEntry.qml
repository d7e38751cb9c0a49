import QtQuick
import Couchwave.Ui

// One destination of the compact layout's bottom bar: the icon in a pill, the label below.
AppDelegate {
    id: entry
    property string glyph
    property bool selected: false

    Accessible.selected: selected
    contentItem: Column {
        spacing: Theme.spacingXs
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: Theme.navIndicatorWidth
            height: Theme.navIndicatorHeight
            radius: height / 2
            color: entry.selected ? Theme.primaryContainer : "transparent"
            IconGlyph {
                anchors.centerIn: parent
                glyph: entry.glyph
                size: Theme.iconSizeSmall
                color: entry.selected ? Theme.onPrimaryContainer : Theme.onSurface
            }
        }
        PlainLabel {
            anchors.horizontalCenter: parent.horizontalCenter
            text: entry.text
            font.pixelSize: Theme.fontLabel
            font.weight: entry.selected ? Font.DemiBold : Font.Normal
            color: Theme.onSurface
        }
    }
}
