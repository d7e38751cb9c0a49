pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Couchwave.I18n
import Couchwave.Ui

// The compact layout's top bar: the drawer's button, the current tab's name, and the settings
// (the server's warning while there is one).
ToolBar {
    id: bar
    objectName: "compactAppBar"

    required property HomePage home

    Material.background: "transparent"
    Material.elevation: 0
    Material.foreground: Theme.onSurface

    RowLayout {
        anchors.fill: parent
        IconButton {
            objectName: "menuButton"
            glyph: Icons.menu
            text: Tr.common.navigationBar
            onClicked: bar.home.openDrawer()
        }
        PlainLabel {
            objectName: "appBarTitle"
            Layout.fillWidth: true
            text: bar.home.labels[bar.home.model.tab]
            font.pixelSize: Theme.fontTitle
            elide: Text.ElideRight
            color: Theme.onSurface
        }
        IconButton {
            objectName: bar.home.model.serverWarning ? "warningButton" : "settingsButton"
            glyph: bar.home.model.serverWarning ? Icons.warning : Icons.settings
            contentColor: bar.home.model.serverWarning ? Theme.error : Theme.onSurface
            text: bar.home.model.serverWarning ? Tr.server.failure : Tr.home.settings
            onClicked: bar.home.model.serverWarning ? bar.home.model.confirmRestartServices()
                : bar.home.model.onDestinationSelected(3, true)
        }
    }
}
