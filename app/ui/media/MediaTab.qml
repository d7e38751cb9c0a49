pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Couchwave.I18n
import Couchwave.Ui

// The first tab: the devices to control, and "Show more" for the hidden ones.
Item {
    id: tab
    objectName: "mediaTab"

    required property MediaTabModel model
    // The room of a device row's content, from the fonts it is drawn in: a row out of sight
    // keeps it without making its content.
    readonly property real tileContentHeight: Math.max(iconProbe.implicitHeight,
        titleProbe.implicitHeight + Theme.spacingXs + labelProbe.implicitHeight)
    // The column that the rows, the header and the footer share.
    readonly property real rowWidth: Math.min(list.width - 2 * Theme.spacingL, Theme.contentMaxWidth)
    readonly property real rowX: (list.width - rowWidth) / 2
    // The room between the last row, if any, and the footer's items.
    readonly property real footerGap: list.count > 0 ? Theme.spacingS : 0
    // The device list, and where in its content the "Show more" section starts.
    readonly property alias deviceList: list
    readonly property real moreSectionY: footerPart.y + moreSection.y

    // Gives the keyboard focus to that row of the list, which is made first when it has
    // scrolled away; false when the list has no such row.
    function focusRow(row: int, reason: int): bool {
        if (row < 0 || row >= list.count)
            return false;
        list.positionViewAtIndex(row, ListView.Contain);
        const item = list.itemAtIndex(row);
        if (!item)
            return false;
        item.forceActiveFocus(reason);
        return true;
    }

    // A row of the filter menu: it shows or hides its device type and leaves the menu open,
    // so several types are switched in one visit (a MenuItem would close the menu).
    component TypeFilterRow: CheckDelegate {
        id: filterRow

        property int type

        function flip() {
            filterRow.toggle();
            filterRow.toggled();
        }

        objectName: "filter_" + type
        text: Tr.devices.deviceTypes[type]
        focusPolicy: Qt.StrongFocus
        checked: tab.model.hiddenTypes >= 0 && tab.model.typeShown(type)
        // The box shows the setting: it follows the model, not the press.
        onToggled: {
            const shown = checked;
            checked = Qt.binding(() => tab.model.hiddenTypes >= 0 && tab.model.typeShown(filterRow.type));
            tab.model.setTypeShown(filterRow.type, shown);
        }
        Accessible.role: Accessible.CheckBox
        Accessible.name: text
        Accessible.checkable: true
        Accessible.checked: checked
        Accessible.onPressAction: filterRow.flip()
        Accessible.onToggleAction: filterRow.flip()
        Keys.onReturnPressed: filterRow.flip()
        Keys.onEnterPressed: filterRow.flip()

        FocusRing {
            anchors.margins: Theme.focusRingMargin
            shown: filterRow.visualFocus
        }
    }

    IconGlyph {
        id: iconProbe
        visible: false
        glyph: Icons.deviceType(6)
        size: Theme.iconSize + Theme.spacingS
    }
    PlainLabel {
        id: titleProbe
        visible: false
        font.pixelSize: Theme.fontTitleSmall
    }
    PlainLabel {
        id: labelProbe
        visible: false
        font.pixelSize: Theme.fontLabel
    }

    // A list rather than a column of every row: each row made, even out of sight, costs a
    // nearby device some 30 KB of objects, so only those in sight and a few beyond are made.
    MediaDeviceList {
        id: list
        objectName: "mediaList"
        anchors.fill: parent
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        spacing: Theme.spacingS
        currentIndex: -1
        keyNavigationEnabled: false
        model: tab.model.mainDevices
        headerHeight: Theme.spacingL + headerPart.implicitHeight + Theme.spacingS
        footerHeight: tab.footerGap + footerPart.implicitHeight + Theme.spacingL
        ScrollBar.vertical: ScrollBar {
            Accessible.name: Tr.devices.nearbyDevices
        }

        delegate: MediaDeviceTile {
            id: row
            objectName: "mainDevice_" + index
            x: tab.rowX
            width: tab.rowWidth
            contentHeightHint: tab.tileContentHeight
            viewport: list
            onClicked: tab.model.openMain(index)
            // A row that takes the focus comes into sight. Tab and Shift+Tab go on to the
            // next and the previous row themselves: the row beyond the list's end may not be
            // made yet, or may still be in the making.
            onActiveFocusChanged: {
                if (activeFocus)
                    list.positionViewAtIndex(index, ListView.Contain);
            }
            Keys.onTabPressed: {
                if (tab.focusRow(index + 1, Qt.TabFocusReason))
                    return;
                const next = thisDeviceRow.visible ? thisDeviceRow : showMoreToggle;
                next.forceActiveFocus(Qt.TabFocusReason);
            }
            Keys.onBacktabPressed: {
                if (!tab.focusRow(index - 1, Qt.BacktabFocusReason))
                    filterButton.forceActiveFocus(Qt.BacktabFocusReason);
            }
            // Screen readers take the list's items in the order they were made; a row made as
            // the list scrolls takes its place: after the row before it, or before the row
            // after it, or else right after the header.
            Component.onCompleted: {
                const before = list.itemAtIndex(index - 1);
                const after = list.itemAtIndex(index + 1);
                if (before)
                    FocusOrder.placeAfter(row, before);
                else if (after)
                    FocusOrder.placeBefore(row, after);
                else
                    FocusOrder.placeAfter(row, headerPart);
            }
        }

        // What the header shows: the hint, the title with its buttons, the placeholder.
        ColumnLayout {
            id: headerPart
            // In the list's content, so that it scrolls with the rows, and first there for
            // Tab and screen readers.
            parent: list.contentItem
            Component.onCompleted: FocusOrder.placeBefore(headerPart, list.contentItem.children[0])
            x: tab.rowX
            y: (list.headerItem?.y ?? 0) + Theme.spacingL
            width: tab.rowWidth
            spacing: Theme.spacingS

            Card {
                objectName: "mediaHintCard"
                Layout.fillWidth: true
                padding: Theme.spacingL
                borderWidth: 2
                RowLayout {
                    anchors.fill: parent
                    spacing: Theme.spacingM
                    IconGlyph {
                        glyph: Icons.hint
                        color: Theme.primary
                    }
                    PlainLabel {
                        Layout.fillWidth: true
                        text: Tr.remote.selectDevice
                        wrapMode: Text.Wrap
                        color: Theme.onSurface
                    }
                }
            }

            RowLayout {
                Layout.fillWidth: true
                Layout.topMargin: Theme.spacingS
                PlainLabel {
                    Layout.fillWidth: true
                    text: Tr.devices.nearbyDevices
                    font.pixelSize: Theme.fontTitleSmall
                    font.weight: Font.Medium
                    color: Theme.onSurface
                }
                Item {
                    implicitWidth: scan.implicitWidth
                    implicitHeight: scan.implicitHeight
                    IconButton {
                        id: scan
                        objectName: "scanButton"
                        visible: !tab.model.scanning
                        glyph: Icons.refresh
                        text: Tr.common.refresh
                        onClicked: tab.model.scanNow()
                    }
                    BusyIndicator {
                        anchors.centerIn: parent
                        visible: tab.model.scanning
                        running: visible
                        width: Theme.iconSize
                        height: Theme.iconSize
                    }
                }
                IconButton {
                    id: filterButton

                    // Made when first opened: its check rows would cost the first frame
                    // their indicators' images and the loading of every image format.
                    property Menu menu: null

                    objectName: "filterButton"
                    // On to the first row, which may have scrolled away.
                    Keys.onTabPressed: event => event.accepted = tab.focusRow(0, Qt.TabFocusReason)
                    glyph: Icons.filter
                    text: Tr.devices.filterDevices
                    onClicked: {
                        if (!menu)
                            menu = filterMenu.createObject(filterButton) as Menu;
                        menu.open();
                    }

                    Component {
                        id: filterMenu

                        Menu {
                            objectName: "filterMenu"
                            y: filterButton.height
                            Repeater {
                                model: [2, 3, 4]
                                delegate: TypeFilterRow {
                                    required property int modelData
                                    type: modelData
                                }
                            }
                            MenuSeparator { visible: tab.model.showThisDevice }
                            TypeFilterRow {
                                type: 6
                                visible: tab.model.showThisDevice
                                height: visible ? implicitHeight : 0
                            }
                        }
                    }
                }
            }

            Card {
                objectName: "deviceListSkeleton"
                visible: tab.model.placeholderShown
                Layout.fillWidth: true
                padding: Theme.spacingM
                radius: Theme.spacingM
                fill: Theme.surfaceVariant
                fillOpacity: tab.model.scanning ? 0.6 : 1
                SequentialAnimation on fillOpacity {
                    running: tab.model.scanning
                    loops: Animation.Infinite
                    NumberAnimation { to: 0.4; duration: 1500 }
                    NumberAnimation { to: 1; duration: 1500 }
                }
                ColumnLayout {
                    anchors.fill: parent
                    Rectangle {
                        Layout.preferredWidth: Theme.sidePanelWidth * 0.7
                        Layout.preferredHeight: Theme.fontTitleSmall
                        radius: Theme.spacingXs
                        color: Theme.outline
                        opacity: 0.4
                    }
                    Rectangle {
                        Layout.preferredWidth: Theme.sidePanelWidth * 0.5
                        Layout.preferredHeight: Theme.fontLabel
                        radius: Theme.spacingXs
                        color: Theme.outline
                        opacity: 0.4
                    }
                }
            }
        }

        // What the footer shows: this device and the "Show more" section.
        ColumnLayout {
            id: footerPart
            // Last in the list's content: the rows made later go before it.
            parent: list.contentItem
            Component.onCompleted: FocusOrder.placeAfter(footerPart,
                list.contentItem.children[list.contentItem.children.length - 1])
            x: tab.rowX
            y: (list.footerItem?.y ?? 0) + tab.footerGap
            width: tab.rowWidth
            spacing: Theme.spacingS

            MediaDeviceTile {
                id: thisDeviceRow
                objectName: "thisDeviceRow"
                // Back to the last row, which may have scrolled away.
                Keys.onBacktabPressed: event => event.accepted =
                    tab.focusRow(list.count - 1, Qt.BacktabFocusReason)
                contentHeightHint: tab.tileContentHeight
                visible: tab.model.thisInMain
                index: -1
                rowTitle: Tr.devices.deviceTypes[6]
                deviceType: 6
                deviceModel: tab.model.thisModel
                address: tab.model.thisName
                paired: true
                onClicked: tab.model.openThisDevice()
            }

            AppDelegate {
                id: showMoreToggle
                objectName: "showMoreToggle"
                Keys.onBacktabPressed: event => event.accepted = !thisDeviceRow.visible
                    && tab.focusRow(list.count - 1, Qt.BacktabFocusReason)
                Layout.fillWidth: true
                text: tab.model.showMore ? Tr.common.showLess : Tr.common.showMore
                contentItem: RowLayout {
                    PlainLabel {
                        Layout.fillWidth: true
                        text: showMoreToggle.text
                        color: Theme.onSurface
                    }
                    IconGlyph {
                        glyph: tab.model.showMore ? Icons.expandLess : Icons.expandMore
                        color: Theme.onSurface
                    }
                }
                onClicked: {
                    const opening = !tab.model.showMore;
                    tab.model.toggleShowMore();
                    if (opening)
                        scrollDown.restart();
                }
            }

            // Made while it is open or fading, so that the rows of the devices it hides cost
            // nothing until it is opened.
            LazyPart {
                id: moreSection
                objectName: "moreSection"
                Layout.fillWidth: true
                active: tab.model.showMore || visible
                visible: opacity > 0
                opacity: tab.model.showMore ? 1 : 0
                Behavior on opacity {
                    NumberAnimation { duration: 500 }
                }
                partName: "MoreDevicesSection"
                partProperties: ({ tab: tab })
            }
        }
    }

    // The opened section comes into view.
    SequentialAnimation {
        id: scrollDown
        PauseAnimation { duration: 200 }
        NumberAnimation {
            target: list
            property: "contentY"
            to: list.originY + Math.max(0, list.contentHeight - list.height)
            duration: 700
            easing.type: Easing.OutCubic
        }
    }
}
