pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Couchwave.I18n
import Couchwave.Ui

// "Add Device": the unpaired nearby devices, and the way to a device by its address.
AppDialog {
    id: dialog
    objectName: "nearbyDevicePicker"

    required property NearbyDevicePickerModel model

    readonly property real windowHeight: dialog.roomHeight
    readonly property real verticalMargin: windowHeight > Theme.pickerTallWindow ? Theme.pickerTallMargin : Theme.spacingXl

    title: Tr.devices.addDevice
    width: Math.min(dialog.maxContentWidth + leftPadding + rightPadding, parent ? parent.width - 2 * Theme.pickerSideMargin : dialog.maxContentWidth)
    height: Math.min(implicitHeight, windowHeight - 2 * verticalMargin)

    header: RowLayout {
        LayoutMirroring.enabled: Tr.rightToLeft
        LayoutMirroring.childrenInherit: true
        spacing: 0
        PlainLabel {
            objectName: "dialogTitle"
            Layout.fillWidth: true
            text: dialog.title
            font.bold: true
            font.pixelSize: Theme.fontTitle
            padding: Theme.spacingXl
            bottomPadding: 0
            color: Theme.onSurface
        }
        Item {
            Layout.topMargin: Theme.spacingL
            Layout.rightMargin: Theme.spacingL
            Layout.leftMargin: Theme.spacingL
            implicitWidth: scan.implicitWidth
            implicitHeight: scan.implicitHeight
            IconButton {
                id: scan
                objectName: "scanButton"
                visible: !dialog.model.scanning
                glyph: Icons.refresh
                text: Tr.common.refresh
                onClicked: dialog.model.scanNow()
            }
            BusyIndicator {
                objectName: "scanBusy"
                anchors.centerIn: parent
                visible: dialog.model.scanning
                running: visible
                width: Theme.iconSize
                height: Theme.iconSize
                // In the scan button's place: a listener hears what it waits for.
                readonly property int screenReaderRole: Accessible.ProgressBar
                Accessible.name: Tr.devices.searching
            }
        }
    }

    DialogScrollView {
        anchors.fill: parent
        name: dialog.title
        LayoutMirroring.enabled: Tr.rightToLeft
        LayoutMirroring.childrenInherit: true
        implicitWidth: dialog.maxContentWidth
        implicitHeight: rows.implicitHeight
        ColumnLayout {
            id: rows
            width: parent.width
            spacing: 0
            PlainLabel {
                objectName: "noUnpairedDevices"
                visible: dialog.model.count === 0
                Layout.fillWidth: true
                Layout.margins: Theme.spacingL
                text: Tr.devices.noUnpaired
                horizontalAlignment: Text.AlignHCenter
                opacity: 0.7
                color: Theme.onSurface
            }
            Repeater {
                model: dialog.model
                delegate: AppDelegate {
                    id: row
                    required property int index
                    required property string name
                    required property int deviceType
                    objectName: "pickerDevice_" + index
                    Layout.fillWidth: true
                    text: name
                    contentItem: RowLayout {
                        spacing: Theme.spacingL
                        IconGlyph {
                            glyph: Icons.deviceType(row.deviceType)
                            color: Theme.onSurface
                        }
                        PlainLabel {
                            Layout.fillWidth: true
                            text: row.name
                            elide: Text.ElideRight
                            color: Theme.onSurface
                        }
                    }
                    onClicked: dialog.model.pairWith(index)
                }
            }
            MenuSeparator { Layout.fillWidth: true }
            AppDelegate {
                id: lookUp
                objectName: "lookUpAddress"
                Layout.fillWidth: true
                text: Tr.devices.lookUpAddress
                contentItem: RowLayout {
                    spacing: Theme.spacingL
                    IconGlyph {
                        glyph: Icons.lookUpAddress
                        color: Theme.onSurface
                    }
                    PlainLabel {
                        Layout.fillWidth: true
                        text: lookUp.text
                        elide: Text.ElideRight
                        color: Theme.onSurface
                    }
                }
                onClicked: dialog.model.openAddByAddress()
            }
        }
    }

    footer: DialogButtonBox {
        LayoutMirroring.enabled: Tr.rightToLeft
        LayoutMirroring.childrenInherit: true
        AppButton {
            objectName: "cancelButton"
            text: Tr.common.cancel
            flat: true
            onClicked: dialog.close()
        }
    }
}
