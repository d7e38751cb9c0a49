pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Couchwave.I18n
import Couchwave.Ui

// The home screen: five tabs, a bottom bar and a drawer below 700 pixels, a side panel
// from 700 on. Right-to-left languages mirror all of it.
Page {
    id: page
    objectName: "homePage"

    required property HomeModel model

    readonly property real windowWidth: ApplicationWindow.window ? ApplicationWindow.window.width : width
    readonly property bool compact: LayoutRules.isCompact(windowWidth)
    readonly property var labels: [Tr.home.media, Tr.home.history, Tr.home.devices, Tr.home.settings, Tr.home.about]
    readonly property var icons: [Icons.tabMedia, Icons.tabHistory, Icons.tabDevices, Icons.tabSettings, Icons.tabAbout]
    readonly property var tabNames: ["media", "history", "devices", "settings", "about"]
    readonly property string actionLabel: page.model.action === "add" ? Tr.common.add
        : page.model.action === "clear" ? Tr.history.clear : Tr.remote.quickOptions
    readonly property string actionGlyph: page.model.action === "add" ? Icons.add
        : page.model.action === "clear" ? Icons.clearHistory : Icons.quickOptions

    focus: true

    Binding {
        target: page.model
        property: "compact"
        value: page.compact
    }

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
            IconButton {
                objectName: "menuButton"
                glyph: Icons.menu
                text: Tr.common.navigationBar
                onClicked: drawer.open()
            }
            PlainLabel {
                objectName: "appBarTitle"
                Layout.fillWidth: true
                text: page.labels[page.model.tab]
                font.pixelSize: Theme.fontTitle
                elide: Text.ElideRight
                color: Theme.onSurface
            }
            IconButton {
                objectName: page.model.serverWarning ? "warningButton" : "settingsButton"
                glyph: page.model.serverWarning ? Icons.warning : Icons.settings
                contentColor: page.model.serverWarning ? Theme.error : Theme.onSurface
                text: page.model.serverWarning ? Tr.server.failure : Tr.home.settings
                onClicked: page.model.serverWarning ? page.model.confirmRestartServices() : page.model.onDestinationSelected(3, true)
            }
        }
    }

    footer: Pane {
        objectName: "bottomBar"
        visible: page.compact
        height: visible ? Theme.bottomBarHeight : 0
        padding: 0
        Material.elevation: 2
        background: Rectangle { color: Theme.bottomBarBackground }
        RowLayout {
            anchors.fill: parent
            spacing: 0
            Repeater {
                model: 3
                delegate: BottomBarEntry {
                    required property int index
                    objectName: "bottomBar_" + page.tabNames[index]
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    glyph: page.icons[index]
                    text: page.labels[index]
                    selected: page.model.bottomBarIndex === index
                    onClicked: page.model.selectTab(index)
                }
            }
        }
    }

    Drawer {
        id: drawer
        objectName: "drawer"
        width: Math.min(Theme.drawerMaxWidth, page.width * 0.8)
        height: page.height
        edge: Tr.rightToLeft ? Qt.RightEdge : Qt.LeftEdge
        Overlay.modal: Scrim {}
        // The drawer lives in the window's overlay, outside the page's mirroring.
        FocusScope {
            anchors.fill: parent
            LayoutMirroring.enabled: Tr.rightToLeft
            LayoutMirroring.childrenInherit: true
            ColumnLayout {
                anchors.fill: parent
                spacing: 0
                PlainLabel {
                    Layout.margins: Theme.spacingL + Theme.spacingXs
                    text: "Couchwave"
                    font.pixelSize: Theme.fontHeadline
                    font.weight: Font.Medium
                    color: Theme.onSurface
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
                            focus: drawerRow.index === 0
                            glyph: page.icons[drawerRow.index]
                            text: page.labels[drawerRow.index]
                            selected: page.model.tab === drawerRow.index
                            onClicked: {
                                drawer.close();
                                page.model.onDestinationSelected(drawerRow.index, true);
                            }
                        }
                    }
                }
                Item { Layout.fillHeight: true }
            }
        }
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        HomeSidePanel {
            objectName: "sidePanel"
            visible: !page.compact
            Layout.fillHeight: true
            Layout.preferredWidth: Theme.sidePanelWidth
            ColumnLayout {
                anchors.fill: parent
                spacing: 0
                Item { Layout.preferredHeight: Theme.spacingM }
                Repeater {
                    model: 5
                    delegate: NavigationEntry {
                        required property int index
                        objectName: "side_" + page.tabNames[index]
                        glyph: page.icons[index]
                        text: page.labels[index]
                        selected: page.model.tab === index
                        onClicked: page.model.onDestinationSelected(index, false)
                    }
                }
                MenuSeparator {
                    visible: page.model.serverWarning
                    Layout.fillWidth: true
                }
                NavigationEntry {
                    objectName: "side_warning"
                    visible: page.model.serverWarning
                    glyph: Icons.warning
                    text: Tr.server.failure
                    warning: true
                    onClicked: page.model.onDestinationSelected(5, false)
                }
                Item { Layout.fillHeight: true }
            }
        }

        // Each tab's page is built when it is first shown and kept from then on, so that
        // the first frame waits only for the tab it shows.
        StackLayout {
            id: tabPages
            objectName: "tabPages"
            Layout.fillWidth: true
            Layout.fillHeight: true
            currentIndex: page.model.tab
            LazyTab {
                id: mediaPage
                objectName: "tabPage_media"
                ready: page.model.mediaTab !== null
                label: page.labels[0]
                TabScreen {
                    anchors.fill: parent
                    screenName: "MediaTab"
                    screenModel: page.model.mediaTab
                    wanted: mediaPage.shown && page.model.mediaTab !== null
                }
            }
            LazyTab {
                id: historyPage
                onShownChanged: if (shown) page.model.prepareTab(1)
                objectName: "tabPage_history"
                ready: page.model.historyTab !== null
                label: page.labels[1]
                TabScreen {
                    anchors.fill: parent
                    screenName: "HistoryTab"
                    screenModel: page.model.historyTab
                    wanted: historyPage.shown && page.model.historyTab !== null
                }
            }
            LazyTab {
                id: devicesPage
                onShownChanged: if (shown) page.model.prepareTab(2)
                objectName: "tabPage_devices"
                ready: page.model.devicesTab !== null
                label: page.labels[2]
                TabScreen {
                    anchors.fill: parent
                    screenName: "DevicesTab"
                    screenModel: page.model.devicesTab
                    wanted: devicesPage.shown && page.model.devicesTab !== null
                }
            }
            LazyTab {
                id: settingsPage
                onShownChanged: if (shown) page.model.prepareTab(3)
                objectName: "tabPage_settings"
                ready: page.model.settingsTab !== null
                label: page.labels[3]
                TabScreen {
                    anchors.fill: parent
                    screenName: "SettingsPage"
                    screenModel: page.model.settingsTab
                    wanted: settingsPage.shown && page.model.settingsTab !== null
                }
            }
            // Until the wiring gives it a model, the page shows the version as not known.
            LazyTab {
                id: aboutPage
                objectName: "tabPage_about"
                ready: true
                TabScreen {
                    anchors.fill: parent
                    screenName: "AboutPage"
                    screenModel: page.model.aboutModel
                    wanted: aboutPage.shown
                }
            }
        }
    }

    // A button with no handler stays visible but disabled.
    ActionButton {
        objectName: "actionButton"
        visible: page.model.action !== ""
        enabled: page.model.actionEnabled
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: Theme.spacingL
        glyph: page.actionGlyph
        text: page.actionLabel
        onClicked: page.model.triggerAction()
    }
}
