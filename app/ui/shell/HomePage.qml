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

    function openDrawer() {
        drawer.open();
    }

    function closeDrawer() {
        drawer.close();
    }

    Binding {
        target: page.model
        property: "compact"
        value: page.compact
    }

    background: PageBackdrop {}

    // The compact layout's bars and the drawer's entries are made only while that layout is
    // in use, and the side panel's entries only while the wide one is.
    header: LazyPart {
        active: page.compact
        visible: active
        partName: "CompactAppBar"
        partProperties: ({ home: page })
    }

    footer: LazyPart {
        active: page.compact
        visible: active
        partName: "CompactBottomBar"
        partProperties: ({ home: page })
    }

    Drawer {
        id: drawer
        objectName: "drawer"
        width: Math.min(Theme.drawerMaxWidth, page.width * 0.8)
        height: page.height
        edge: Tr.rightToLeft ? Qt.RightEdge : Qt.LeftEdge
        Overlay.modal: Scrim {}
        // Made while the drawer is open or moving.
        LazyPart {
            anchors.fill: parent
            active: drawer.visible
            partName: "DrawerEntries"
            partProperties: ({ home: page })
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
            LazyPart {
                anchors.fill: parent
                active: !page.compact
                partName: "SidePanelEntries"
                partProperties: ({ home: page })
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
