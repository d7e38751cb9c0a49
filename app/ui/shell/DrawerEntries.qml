pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Couchwave.I18n
import Couchwave.Ui

// What the compact layout's drawer holds: the application's name and all five tabs. The
// drawer lives in the window's overlay, outside the page's mirroring, so it mirrors itself.
FocusScope {
    id: entries

    required property HomePage home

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
                    objectName: "drawer_" + entries.home.tabNames[drawerRow.index]
                    focus: drawerRow.index === 0
                    glyph: entries.home.icons[drawerRow.index]
                    text: entries.home.labels[drawerRow.index]
                    selected: entries.home.model.tab === drawerRow.index
                    onClicked: {
                        entries.home.closeDrawer();
                        entries.home.model.onDestinationSelected(drawerRow.index, true);
                    }
                }
            }
        }
        Item { Layout.fillHeight: true }
    }
}
