import QtQuick
import QtQuick.Layouts
import Couchwave.Ui

// One page of the home screen's tabs. Its screen (given as its child, made only once `shown`
// is set) is built the first time the page is the current one and kept from then on. Until
// the screen's model exists the page shows the tab's name.
Item {
    id: tab

    // Whether the screen's model exists.
    property bool ready
    property string label
    // Set once, when the page is first current.
    property bool shown: false
    readonly property bool current: StackLayout.isCurrentItem

    onCurrentChanged: if (current) shown = true
    Component.onCompleted: if (current) shown = true

    TabPlaceholder {
        anchors.fill: parent
        visible: !tab.ready
        label: tab.label
    }
}
