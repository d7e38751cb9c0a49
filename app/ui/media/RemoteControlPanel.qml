pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Couchwave.I18n
import Couchwave.Ui

// One device's remote control in a bottom sheet: nine buttons in three rows, or the
// offline text while the device is not listed.
PopupPanel {
    id: panel
    objectName: "remoteControlPanel"

    required property RemoteControlPanelModel model

    title: panel.model.title
    bottomPadding_: Theme.spacingXl
    // The sheet lives in the window's overlay, above every page: while the file browser
    // page is open it steps aside, and comes back when the page closes.
    steppedAside: panel.model.browsing

    Item {
        width: parent.width
        implicitHeight: Theme.spacingM
            + (panel.model.offline ? offlineText.implicitHeight + 2 * Theme.spacingL : grid.implicitHeight)

        PlainLabel {
            id: offlineText
            objectName: "deviceOffline"
            visible: panel.model.offline
            anchors.verticalCenter: parent.verticalCenter
            anchors.verticalCenterOffset: Theme.spacingM / 2
            width: parent.width
            text: Tr.devices.deviceOffline
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            color: Theme.onSurface
        }

        GridLayout {
            id: grid
            objectName: "remoteActionGrid"
            visible: !panel.model.offline
            y: Theme.spacingM
            width: parent.width
            columns: 3
            rowSpacing: Theme.spacingS
            columnSpacing: Theme.spacingS

            // A fixed count, so the buttons (and the keyboard focus) stay while every poll
            // replaces their texts and icons.
            Repeater {
                model: 9
                delegate: Item {
                    id: cell
                    required property int index
                    readonly property var modelData: panel.model.buttons[index]
                    Layout.fillWidth: true
                    // Media transport keeps its left-to-right order in a right-to-left layout,
                    // as players do; the rest of the grid is mirrored.
                    Layout.row: Math.floor(cell.index / 3)
                    Layout.column: cell.index < 3 && Tr.rightToLeft ? 2 - cell.index : cell.index % 3
                    implicitHeight: Theme.actionButtonSize
                    IconButton {
                        id: button
                        objectName: "remoteAction_" + cell.index
                        anchors.centerIn: parent
                        width: Theme.actionButtonSize
                        height: Theme.actionButtonSize
                        text: cell.modelData.label
                        glyph: cell.modelData.busy ? "" : cell.modelData.glyph
                        enabled: cell.modelData.enabled
                        reason: cell.modelData.reason
                        hintOverButton: true
                        focus: cell.index === 1
                        onClicked: panel.model.press(cell.index)
                        background: Rectangle {
                            radius: width / 2
                            color: Theme.surfaceVariant
                            opacity: button.enabled ? 1 : Theme.disabledFillOpacity
                        }
                    }
                    BusyIndicator {
                        anchors.centerIn: parent
                        visible: cell.modelData.busy
                        running: visible
                        width: Theme.iconSize
                        height: Theme.iconSize
                    }
                }
            }
        }
    }
}
