pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Couchwave.I18n
import Couchwave.Ui

// The devices tab: the name other devices see this one under, then the paired devices in
// their order. A row opens the permission editor; its handle drags it to a new place.
Item {
    id: tab
    objectName: "devicesTab"

    required property DevicesTabModel model

    readonly property real windowWidth: ApplicationWindow.window ? ApplicationWindow.window.width : width
    // Rounded rows in the wide layout, or wherever a full content column fits.
    readonly property bool rounded: !LayoutRules.isCompact(windowWidth) || width >= Theme.contentMaxWidth
    readonly property real rowRadius: rounded ? Theme.cardRadius : 0

    Flickable {
        id: page
        objectName: "devicesPage"
        anchors.fill: parent
        // Room for the action button under the last row.
        contentHeight: column.implicitHeight + Theme.actionButtonSize + 3 * Theme.spacingL
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {
            Accessible.name: Tr.home.devices
        }

        ColumnLayout {
            id: column
            x: (page.width - width) / 2
            y: Theme.spacingL
            width: Math.min(page.width - 2 * Theme.spacingL, Theme.contentMaxWidth)
            spacing: Theme.spacingL

            Pane {
                objectName: "thisDeviceCard"
                Layout.fillWidth: true
                padding: Theme.spacingL
                Material.elevation: 1
                background: Rectangle {
                    radius: Theme.cardRadius
                    color: Theme.surface
                    border.width: 2
                    border.color: Theme.outline
                }
                ColumnLayout {
                    anchors.fill: parent
                    spacing: Theme.spacingXs
                    PlainLabel {
                        Layout.fillWidth: true
                        text: Tr.settings.otherDevicesSeeThisDeviceAs
                        wrapMode: Text.Wrap
                        color: Theme.onSurface
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        PlainLabel {
                            objectName: "thisDeviceName"
                            Layout.fillWidth: true
                            text: tab.model.thisName
                            wrapMode: Text.Wrap
                            maximumLineCount: 2
                            elide: Text.ElideRight
                            font.pixelSize: Theme.fontTitle
                            font.weight: Font.Medium
                            color: Theme.onSurface
                        }
                        IconButton {
                            objectName: "editDeviceNameButton"
                            glyph: Icons.edit
                            text: Tr.settings.editDeviceName
                            onClicked: tab.model.renameThisDevice()
                        }
                    }
                }
            }

            PlainLabel {
                objectName: "noPairedDevices"
                visible: tab.model.count === 0
                Layout.fillWidth: true
                Layout.topMargin: Theme.spacingXl
                text: Tr.devices.noPairedDevices
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                color: Theme.onSurface
                opacity: 0.7
            }

            ReorderableItemList {
                id: pairedList
                objectName: "pairedList"
                visible: tab.model.count > 0
                Layout.fillWidth: true
                Layout.preferredHeight: contentHeight
                // The page scrolls; the list only moves its rows.
                interactive: false
                clip: false
                spacing: Theme.spacingS
                items: tab.model.rows
                keyField: "id"
                onReordered: (from, to) => tab.model.reorder(from, to)

                itemDelegate: AppDelegate {
                    id: row

                    readonly property ReorderableRow frame: parent as ReorderableRow
                    readonly property int rowIndex: frame ? frame.index : -1
                    readonly property bool lifted: frame !== null && frame.dragging
                    property real elevation: lifted ? Theme.dragElevation : 0

                    Behavior on elevation {
                        NumberAnimation {
                            duration: 200
                            easing.type: Easing.InOutQuad
                        }
                    }

                    objectName: "pairedDevice_" + rowIndex
                    text: frame && frame.modelData ? frame.modelData.name : ""
                    padding: Theme.spacingS
                    leftPadding: Theme.spacingL
                    onClicked: tab.model.editPermissions(row.rowIndex)

                    background: Item {
                        Pane {
                            anchors.fill: parent
                            visible: row.elevation > 0
                            Material.elevation: Math.round(row.elevation)
                            Material.background: Theme.surface
                        }
                        Rectangle {
                            anchors.fill: parent
                            radius: tab.rowRadius
                            color: Theme.surface
                            border.width: 1
                            border.color: Theme.outline
                            opacity: row.down ? 0.8 : 1
                        }
                    }

                    contentItem: RowLayout {
                        spacing: Theme.spacingM
                        IconGlyph {
                            glyph: Icons.deviceType(row.frame && row.frame.modelData ? row.frame.modelData.deviceType : 5)
                            color: Theme.onSurface
                            size: Theme.deviceRowIcon
                        }
                        PlainLabel {
                            Layout.fillWidth: true
                            text: row.text
                            font.pixelSize: Theme.fontTitleSmall
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            color: Theme.onSurface
                        }
                        IconButton {
                            objectName: "deleteButton_" + row.rowIndex
                            glyph: Icons.remove
                            text: Tr.common.delete_
                            // Every row has one: a listener hears which device it deletes.
                            Accessible.name: Tr.devices.deleteDevice(row.text)
                            onClicked: tab.model.confirmRemove(row.rowIndex)
                        }
                        Item {
                            objectName: "dragHandle_" + row.rowIndex
                            Layout.preferredWidth: Theme.dragHandleSize
                            Layout.preferredHeight: Theme.dragHandleSize
                            activeFocusOnTab: true
                            // The keyboard's way to move a row: up and down one place at a time.
                            Keys.onUpPressed: row.frame.step(-1)
                            Keys.onDownPressed: row.frame.step(1)
                            // Qt 6.4 bridges a grip to AT-SPI as "unknown" without actions. As a
                            // button it offers Press (here: take the focus, from which the arrow
                            // keys move the row) and the handlers set below; Increase and Decrease
                            // are the step actions screen readers already offer for sliders, and
                            // move the row down (a higher place number) and up as the keys do.
                            Accessible.role: Accessible.Button
                            Accessible.name: Tr.devices.moveDevice(row.text)
                            Accessible.onPressAction: forceActiveFocus()
                            Accessible.onIncreaseAction: row.frame.step(1)
                            Accessible.onDecreaseAction: row.frame.step(-1)
                            IconGlyph {
                                anchors.centerIn: parent
                                glyph: Icons.dragHandle
                                color: Theme.onSurface
                            }
                            FocusRing {
                                shown: parent.activeFocus
                                ringRadius: Theme.spacingS
                            }
                            MouseArea {
                                anchors.fill: parent
                                cursorShape: pressed ? Qt.ClosedHandCursor : Qt.OpenHandCursor
                                preventStealing: true
                                onPressed: mouse => row.frame.beginDrag(mapToItem(null, mouse.x, mouse.y))
                                onPositionChanged: mouse => row.frame.dragTo(mapToItem(null, mouse.x, mouse.y))
                                onReleased: mouse => {
                                    row.frame.dragTo(mapToItem(null, mouse.x, mouse.y));
                                    row.frame.endDrag();
                                }
                                onCanceled: row.frame.endDrag()
                            }
                        }
                    }
                }
            }
        }
    }
}
