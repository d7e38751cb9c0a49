import QtQuick
import QtQuick.Layouts
import Couchwave.Ui

// One device row of the media tab: its type's icon, its name, its model and address. The
// device lists' roles are named as these required properties, so both lists make the tile as
// it is; the this-device rows set them themselves.
AppDelegate {
    id: tile

    required property int index
    required property string rowTitle
    required property int deviceType
    required property string deviceModel
    required property string address
    required property bool paired
    // The list the tile scrolls in, and where the tile's parent lies in that list's content.
    // A tile out of the list's sight draws nothing: with many devices, the backgrounds and
    // texts of all of them would otherwise stay in the window's graphics buffers.
    property Flickable viewport: null
    property real offset: 0
    readonly property bool drawn: !viewport
        || (offset + y + height > viewport.contentY && offset + y < viewport.contentY + viewport.height)

    // A tile out of sight does not make its content at all: the layouts and labels of every
    // row would otherwise cost each nearby device tens of KB. Meanwhile the row keeps the
    // room its content takes, so the rows below it stay where they are.
    property real contentHeightHint: 0

    text: rowTitle
    Layout.fillWidth: true
    padding: Theme.spacingM
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
        Math.max(contentHeightHint, content.implicitHeight) + topPadding + bottomPadding)

    background: Rectangle {
        radius: Theme.spacingM
        // Out of sight it has nothing to fill or stroke, so it makes no scene-graph node
        // (a transparent one would still hold its geometry).
        color: !tile.drawn ? "transparent" : tile.paired ? Theme.surface : Theme.surfaceVariant
        border.width: tile.drawn ? 1 : 0
        border.color: Theme.outline
        opacity: tile.down ? 0.8 : 1
    }
    // The content is loaded beside the content item rather than as it: an id inside the
    // content item would take away its deferral.
    contentItem: Item {}
    Loader {
        id: content
        objectName: "tileContent"
        x: tile.leftPadding
        y: tile.topPadding
        width: tile.availableWidth
        height: tile.availableHeight
        active: tile.drawn
        // Not a bound component: Qt 6.4 refuses to make one inside a tile that a bound
        // repeater made ("outside its creation context"), so the linter is told that the
        // tile's properties are reached from it on purpose.
        // qmllint disable unqualified
        sourceComponent: RowLayout {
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
        // qmllint enable unqualified
    }
}
