import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Couchwave.Ui

// One destination of the drawer or the side panel.
ItemDelegate {
    id: entry
    property string glyph: ""
    property bool selected: false
    property bool warning: false

    Layout.fillWidth: true
    highlighted: selected
    leftPadding: 20
    contentItem: RowLayout {
        spacing: 14
        Label {
            text: entry.glyph
            font.pixelSize: 18
            color: entry.warning ? Theme.error : entry.selected ? Theme.primary : Theme.onSurface
        }
        Label {
            Layout.fillWidth: true
            text: entry.text
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.weight: entry.selected ? Font.DemiBold : Font.Normal
            color: entry.warning ? Theme.error : entry.selected ? Theme.primary : Theme.onSurface
        }
    }
}
