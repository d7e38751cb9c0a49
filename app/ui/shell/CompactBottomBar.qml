pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Couchwave.Ui

// The compact layout's bottom bar: the first three tabs.
Pane {
    id: bar
    objectName: "bottomBar"

    required property HomePage home

    height: Theme.bottomBarHeight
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
                objectName: "bottomBar_" + bar.home.tabNames[index]
                Layout.fillWidth: true
                Layout.fillHeight: true
                glyph: bar.home.icons[index]
                text: bar.home.labels[index]
                selected: bar.home.model.bottomBarIndex === index
                onClicked: bar.home.model.selectTab(index)
            }
        }
    }
}
