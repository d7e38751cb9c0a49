import QtQuick
import QtQuick.Controls

// The scrolling content of a dialog: it scrolls only up and down, and its one scroll bar is
// named after the dialog (screen readers list it), shown only while there is more to see.
ScrollView {
    id: view

    // The dialog's title.
    property string name

    contentWidth: availableWidth

    ScrollBar.horizontal: ScrollBar {
        parent: view
        visible: false
        Accessible.ignored: true
    }
    ScrollBar.vertical: ScrollBar {
        parent: view
        x: view.mirrored ? 0 : view.width - width
        y: view.topPadding
        height: view.availableHeight
        visible: size < 1
        Accessible.name: view.name
        Accessible.ignored: view.name === ""
    }
}
