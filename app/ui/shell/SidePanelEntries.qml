pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Couchwave.I18n
import Couchwave.Ui

// The wide layout's side panel: all five tabs, and the server's warning while there is one.
ColumnLayout {
    id: entries

    required property HomePage home

    spacing: 0

    Item { Layout.preferredHeight: Theme.spacingM }
    Repeater {
        model: 5
        delegate: NavigationEntry {
            required property int index
            objectName: "side_" + entries.home.tabNames[index]
            glyph: entries.home.icons[index]
            text: entries.home.labels[index]
            selected: entries.home.model.tab === index
            onClicked: entries.home.model.onDestinationSelected(index, false)
        }
    }
    MenuSeparator {
        visible: entries.home.model.serverWarning
        Layout.fillWidth: true
    }
    NavigationEntry {
        objectName: "side_warning"
        visible: entries.home.model.serverWarning
        glyph: Icons.warning
        text: Tr.server.failure
        warning: true
        onClicked: entries.home.model.onDestinationSelected(5, false)
    }
    Item { Layout.fillHeight: true }
}
