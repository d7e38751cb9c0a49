import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Couchwave.I18n
import Couchwave.Ui

// A tab's screen opened as a page of its own (settings and about from the drawer).
Page {
    id: page
    objectName: "standalonePage"
    property int tab: 3

    readonly property var labels: [Tr.home.media, Tr.home.history, Tr.home.devices, Tr.home.settings, Tr.home.about]

    background: PageBackdrop {}
    header: ToolBar {
        Material.background: "transparent"
        Material.elevation: 0
        Row {
            anchors.verticalCenter: parent.verticalCenter
            ToolButton {
                objectName: "backButton"
                text: "\u2190"
                onClicked: Navigator.cancel(page)
            }
            Label {
                anchors.verticalCenter: parent.verticalCenter
                text: page.labels[page.tab]
                font.pixelSize: 20
            }
        }
    }
    TabPlaceholder {
        anchors.fill: parent
        label: page.labels[page.tab]
    }
}
