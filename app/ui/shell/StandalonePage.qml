import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Couchwave.I18n
import Couchwave.Ui

// A tab's screen opened as a page of its own (settings and about from the drawer).
Page {
    id: page
    objectName: "standalonePage"
    property int tab: 3
    // The settings tab's model, shown here as well; null shows the placeholder.
    property SettingsPageModel settingsModel: null

    readonly property var labels: [Tr.home.media, Tr.home.history, Tr.home.devices, Tr.home.settings, Tr.home.about]

    focus: true
    background: PageBackdrop {}
    header: ToolBar {
        Material.background: "transparent"
        Material.elevation: 0
        RowLayout {
            anchors.fill: parent
            IconButton {
                objectName: "backButton"
                focus: true
                glyph: Icons.back
                // The arrow points the way the page came from.
                flipped: Tr.rightToLeft
                text: Tr.common.back
                onClicked: Navigator.cancel(page)
            }
            PlainLabel {
                Layout.fillWidth: true
                text: page.labels[page.tab]
                font.pixelSize: Theme.fontTitle
                color: Theme.onSurface
            }
        }
    }
    SettingsPage {
        anchors.fill: parent
        visible: page.tab === 3 && page.settingsModel !== null
        model: page.settingsModel
        standalone: true
    }
    TabPlaceholder {
        anchors.fill: parent
        visible: page.tab !== 3 || page.settingsModel === null
        label: page.labels[page.tab]
    }
}
