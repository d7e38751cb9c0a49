import QtQuick
import QtQuick.Layouts
import Couchwave.Ui

// One device row of the media tab: its type's icon, its name, its model and address.
AppDelegate {
    id: tile

    property int deviceType
    property string deviceModel
    property string address
    property bool paired: true

    Layout.fillWidth: true
    padding: Theme.spacingM

    background: Rectangle {
        radius: Theme.spacingM
        color: tile.paired ? Theme.surface : Theme.surfaceVariant
        border.width: 1
        border.color: Theme.outline
        opacity: tile.down ? 0.8 : 1
    }
    contentItem: RowLayout {
        spacing: Theme.spacingL
        IconGlyph {
            glyph: Icons.deviceType(tile.deviceType)
            color: Theme.onSurface
            size: Theme.iconSize + Theme.spacingS
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: Theme.spacingXs
            PlainLabel {
                Layout.fillWidth: true
                text: tile.text
                font.pixelSize: Theme.fontTitleSmall
                elide: Text.ElideRight
                maximumLineCount: 1
                color: Theme.onSurface
            }
            RowLayout {
                spacing: Theme.spacingM
                PlainLabel {
                    text: tile.deviceModel
                    font.pixelSize: Theme.fontLabel
                    color: Theme.onSurface
                }
                PlainLabel {
                    Layout.fillWidth: true
                    text: tile.address
                    font.pixelSize: Theme.fontLabel
                    elide: Text.ElideRight
                    color: Theme.onSurface
                }
            }
        }
    }
}
