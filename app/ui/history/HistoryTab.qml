pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Couchwave.I18n
import Couchwave.Ui

// The history tab: device chips over the entries, newest first, and the selection bar
// floating over the bottom while selecting.
Item {
    id: tab
    objectName: "historyTab"

    required property HistoryTabModel model

    // Screen readers hear the tab's name as it comes into view.
    Accessible.role: Accessible.Pane
    Accessible.name: Tr.home.history

    readonly property var barEasing: [0.215, 0.61, 0.355, 1.0, 1.0, 1.0]

    function focusFirstRow() {
        const row = list.itemAt(list.width / 2, list.contentY + 1);
        if (row)
            row.forceActiveFocus(Qt.TabFocusReason);
        else
            list.forceActiveFocus(Qt.TabFocusReason);
    }

    Item {
        id: chipArea
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: chipBar.height + 2 * Theme.spacingS

        Flickable {
            id: chipBar
            objectName: "chipBar"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            height: Theme.chipHeight
            contentWidth: chipRow.x + chipRow.width
            flickableDirection: Flickable.HorizontalFlick
            boundsBehavior: Flickable.StopAtBounds
            clip: true

            // A vertical wheel over the chips scrolls them sideways, not the list.
            WheelHandler {
                acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad
                enabled: chipBar.contentWidth > chipBar.width
                onWheel: (event) => {
                    const delta = event.angleDelta.y !== 0 ? event.angleDelta.y : event.angleDelta.x;
                    const limit = chipBar.contentWidth - chipBar.width;
                    chipBar.contentX = Math.max(0, Math.min(limit, chipBar.contentX - delta));
                    event.accepted = true;
                }
            }

            // Right to left, the chips start at the right edge, and a row too wide for the
            // bar starts scrolled to its end, where its first chip is.
            onContentWidthChanged: if (Tr.rightToLeft) contentX = Math.max(0, contentWidth - width)

            Row {
                id: chipRow
                x: Tr.rightToLeft ? Math.max(Theme.spacingL, chipBar.width - width - Theme.spacingL) : Theme.spacingL
                spacing: Theme.spacingS
                LayoutMirroring.enabled: Tr.rightToLeft

                HistoryChip {
                    objectName: "chip_all"
                    visible: tab.model.showAllChip
                    text: Tr.history.all
                    selected: tab.model.filterIndex === -1
                    onChosen: tab.model.selectFilter(-1)
                }
                Repeater {
                    model: tab.model.chips
                    delegate: HistoryChip {
                        required property var modelData
                        objectName: "chip_" + modelData.index
                        text: modelData.name
                        glyph: modelData.glyph
                        selected: modelData.selected
                        onChosen: tab.model.selectFilter(modelData.index)
                    }
                }
                AppButton {
                    objectName: "selectButton"
                    height: Theme.chipHeight
                    topInset: 0
                    bottomInset: 0
                    text: Tr.common.select
                    readonly property bool shown: !tab.model.selectionMode && !tab.model.empty
                    enabled: shown
                    opacity: shown ? 1 : 0
                    visible: opacity > 0
                    Behavior on opacity {
                        NumberAnimation { duration: 350 }
                    }
                    onClicked: {
                        // The button hides itself: the focus goes on to the first row shown, so
                        // that Tab carries on through the rows rather than from the page's start.
                        const hadFocus = activeFocus;
                        tab.model.enterSelectionMode("");
                        if (hadFocus)
                            tab.focusFirstRow();
                    }
                }
                Item { width: Theme.spacingS; height: 1 }
            }
        }
    }

    ListView {
        id: list
        objectName: "historyList"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: chipArea.bottom
        anchors.bottom: parent.bottom
        clip: true
        model: tab.model.rows
        boundsBehavior: Flickable.StopAtBounds
        // A named list reads its rows as they are shown, newest first.
        Accessible.role: Accessible.List
        Accessible.name: Tr.home.history
        ScrollBar.vertical: ScrollBar {
            Accessible.name: Tr.home.history
        }

        delegate: HistoryRow {
            tabModel: tab.model
            onMenuRequested: (button) => {
                rowMenu.entryId = entryId;
                rowMenu.popup(button, button.width - rowMenu.width, button.height);
            }
        }

        // Room for the selection bar at the end of the list while selecting.
        bottomMargin: tab.model.selectionMode ? Theme.selectionBarHeight + 2 * Theme.spacingL : Theme.spacingL
    }

    ColumnLayout {
        objectName: "emptyHistory"
        visible: tab.model.empty
        anchors.centerIn: parent
        spacing: Theme.spacingM
        IconGlyph {
            Layout.alignment: Qt.AlignHCenter
            glyph: Icons.tabHistory
            size: Theme.emptyIconSize
            color: Theme.onSurface
            opacity: 0.6
        }
        PlainLabel {
            Layout.alignment: Qt.AlignHCenter
            text: Tr.history.noHistoryYet
            font.pixelSize: Theme.fontBody
            color: Theme.onSurface
        }
    }

    Rectangle {
        id: bar
        objectName: "selectionBar"
        readonly property bool shown: tab.model.selectionMode
        width: Math.min(tab.width - 2 * Theme.spacingL, Theme.selectionBarMaxWidth)
        height: Theme.selectionBarHeight
        anchors.horizontalCenter: parent.horizontalCenter
        y: tab.height - height - Theme.spacingL + (shown ? 0 : height * 2 / 7)
        radius: Theme.selectionBarRadius
        color: Theme.surface
        border.width: 1
        border.color: Theme.outline
        opacity: shown ? 1 : 0
        visible: opacity > 0
        enabled: shown
        Behavior on opacity {
            NumberAnimation { duration: 350; easing.type: Easing.BezierSpline; easing.bezierCurve: tab.barEasing }
        }
        Behavior on y {
            NumberAnimation { duration: 350; easing.type: Easing.BezierSpline; easing.bezierCurve: tab.barEasing }
        }

        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: Theme.spacingS
            anchors.rightMargin: Theme.spacingS
            spacing: Theme.spacingS
            IconButton {
                objectName: "selectionClose"
                glyph: Icons.close
                text: Tr.common.cancel
                onClicked: tab.model.exitSelectionMode()
            }
            PlainLabel {
                objectName: "selectionCount"
                Layout.fillWidth: true
                text: tab.model.shownSelectedCount
                font.pixelSize: Theme.fontTitleSmall
                color: Theme.onSurface
            }
            IconButton {
                objectName: "selectionDelete"
                glyph: Icons.remove
                text: Tr.common.delete_
                enabled: tab.model.shownSelectedCount > 0
                onClicked: tab.model.deleteSelected()
            }
            IconButton {
                objectName: "selectionMenuButton"
                glyph: Icons.more
                text: Tr.common.menu
                onClicked: selectionMenu.open()

                Menu {
                    id: selectionMenu
                    objectName: "selectionMenu"
                    y: -height
                    AppMenuItem {
                        objectName: "selectAll"
                        text: Tr.common.selectAll
                        enabled: tab.model.canSelectAll
                        onTriggered: tab.model.selectAllVisible()
                    }
                    AppMenuItem {
                        objectName: "invertSelection"
                        text: Tr.common.invertSelection
                        onTriggered: tab.model.invertSelection()
                    }
                }
            }
        }
    }

    // The menu of every row: Repeat and Details, then Delete in the error colour.
    Menu {
        id: rowMenu
        objectName: "rowMenu"
        property string entryId
        AppMenuItem {
            objectName: "rowMenu_repeat"
            glyph: Icons.repeat
            text: Tr.history.repeat
            onTriggered: tab.model.onRowMenu(rowMenu.entryId, "repeat")
        }
        AppMenuItem {
            objectName: "rowMenu_details"
            glyph: Icons.details
            text: Tr.common.details
            onTriggered: tab.model.onRowMenu(rowMenu.entryId, "details")
        }
        MenuSeparator {}
        AppMenuItem {
            objectName: "rowMenu_delete"
            glyph: Icons.remove
            text: Tr.common.delete_
            itemColor: Theme.error
            onTriggered: tab.model.onRowMenu(rowMenu.entryId, "delete")
        }
    }
}
