import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Couchwave.I18n
import Couchwave.Ui

// The home screen: five tabs, a bottom bar and a drawer below 700 pixels, a side panel
// from 700 on.
Page {
    id: page
    objectName: "homePage"

    readonly property real windowWidth: ApplicationWindow.window ? ApplicationWindow.window.width : width
    readonly property bool compact: LayoutRules.isCompact(windowWidth)
    readonly property var labels: [Tr.home.media, Tr.home.history, Tr.home.devices, Tr.home.settings, Tr.home.about]
    readonly property var icons: ["\u25B6", "\u21BA", "\u25A3", "\u2699", "\u2139"]
    readonly property var tabNames: ["media", "history", "devices", "settings", "about"]
    property alias model: home

    signal actionTriggered(string action)

    LayoutMirroring.enabled: Qt.application.layoutDirection === Qt.RightToLeft
    LayoutMirroring.childrenInherit: true

    HomeModel {
        id: home
        objectName: "homeModel"
        compact: page.compact
    }

    Component.onCompleted: Qt.callLater(home.afterFirstFrame)

    background: PageBackdrop {}

    header: ToolBar {
        objectName: "compactAppBar"
        visible: page.compact
        height: visible ? implicitHeight : 0
        Material.background: "transparent"
        Material.elevation: 0
        Material.foreground: Theme.onSurface
        RowLayout {
            anchors.fill: parent
            ToolButton {
                objectName: "menuButton"
                text: "\u2630"
                ToolTip.text: Tr.common.navigationBar
                ToolTip.visible: hovered
                onClicked: drawer.open()
            }
            Label {
                objectName: "appBarTitle"
                Layout.fillWidth: true
                text: page.labels[home.tab]
                font.pixelSize: 20
                elide: Text.ElideRight
            }
            ToolButton {
                objectName: home.serverWarning ? "warningButton" : "settingsButton"
                text: home.serverWarning ? "\u26A0" : "\u2699"
                Material.foreground: home.serverWarning ? Theme.error : Theme.onSurface
                ToolTip.text: home.serverWarning ? Tr.server.failure : Tr.home.settings
                ToolTip.visible: hovered
                onClicked: home.serverWarning ? home.confirmRestartServices() : home.onDestinationSelected(3, true)
            }
        }
    }

    footer: Pane {
        objectName: "bottomBar"
        visible: page.compact
        height: visible ? 80 : 0
        padding: 0
        Material.elevation: 2
        background: Rectangle { color: Qt.alpha(Theme.surfaceVariant, Theme.dark ? 0.5 : 0.6) }
        RowLayout {
            anchors.fill: parent
            spacing: 0
            Repeater {
                model: 3
                delegate: ItemDelegate {
                    id: barItem
                    required property int index
                    objectName: "bottomBar_" + page.tabNames[index]
                    readonly property bool selected: home.bottomBarIndex === index
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    onClicked: home.selectTab(index)
                    contentItem: Column {
                        spacing: 4
                        Rectangle {
                            anchors.horizontalCenter: parent.horizontalCenter
                            width: 56
                            height: 30
                            radius: 15
                            color: barItem.selected ? Theme.primaryContainer : "transparent"
                            Label {
                                anchors.centerIn: parent
                                text: page.icons[barItem.index]
                                font.pixelSize: 18
                                color: barItem.selected ? Theme.primary : Theme.onSurface
                            }
                        }
                        Label {
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: page.labels[barItem.index]
                            font.weight: barItem.selected ? Font.DemiBold : Font.Normal
                            color: Theme.onSurface
                        }
                    }
                }
            }
        }
    }

    Drawer {
        id: drawer
        objectName: "drawer"
        width: Math.min(300, page.width * 0.8)
        height: page.height
        edge: page.LayoutMirroring.enabled ? Qt.RightEdge : Qt.LeftEdge
        ColumnLayout {
            anchors.fill: parent
            spacing: 0
            Label {
                Layout.margins: 20
                text: "Couchwave"
                font.pixelSize: 22
                font.weight: Font.Medium
            }
            Repeater {
                model: 5
                delegate: ColumnLayout {
                    id: drawerRow
                    required property int index
                    Layout.fillWidth: true
                    spacing: 0
                    MenuSeparator {
                        visible: drawerRow.index === 3
                        Layout.fillWidth: true
                    }
                    NavigationEntry {
                        objectName: "drawer_" + page.tabNames[drawerRow.index]
                        glyph: page.icons[drawerRow.index]
                        text: page.labels[drawerRow.index]
                        selected: home.tab === drawerRow.index
                        onClicked: {
                            drawer.close();
                            home.onDestinationSelected(drawerRow.index, true);
                        }
                    }
                }
            }
            Item { Layout.fillHeight: true }
        }
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        HomeSidePanel {
            objectName: "sidePanel"
            visible: !page.compact
            Layout.fillHeight: true
            Layout.preferredWidth: 220
            ColumnLayout {
                anchors.fill: parent
                spacing: 0
                Item { Layout.preferredHeight: 12 }
                Repeater {
                    model: 5
                    delegate: NavigationEntry {
                        required property int index
                        objectName: "side_" + page.tabNames[index]
                        glyph: page.icons[index]
                        text: page.labels[index]
                        selected: home.tab === index
                        onClicked: home.onDestinationSelected(index, false)
                    }
                }
                MenuSeparator {
                    visible: home.serverWarning
                    Layout.fillWidth: true
                }
                NavigationEntry {
                    objectName: "side_warning"
                    visible: home.serverWarning
                    glyph: "\u26A0"
                    text: Tr.server.failure
                    warning: true
                    onClicked: home.onDestinationSelected(5, false)
                }
                Item { Layout.fillHeight: true }
            }
        }

        StackLayout {
            id: tabPages
            objectName: "tabPages"
            Layout.fillWidth: true
            Layout.fillHeight: true
            currentIndex: home.tab
            Repeater {
                model: 5
                delegate: TabPlaceholder {
                    required property int index
                    objectName: "tabPage_" + page.tabNames[index]
                    label: page.labels[index]
                }
            }
        }
    }

    RoundButton {
        objectName: "actionButton"
        visible: home.action !== ""
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
        width: 56
        height: 56
        highlighted: true
        text: home.action === "add" ? "+" : home.action === "clear" ? "\u2715" : "\u2630"
        font.pixelSize: 22
        ToolTip.text: home.action === "add" ? Tr.common.add : home.action === "clear" ? Tr.history.clear : Tr.remote.quickOptions
        ToolTip.visible: hovered
        onClicked: page.actionTriggered(home.action)
    }
}
