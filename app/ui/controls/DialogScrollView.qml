import QtQuick
import QtQuick.Controls

// The scrolling content of a dialog, up and down only. Screen readers name its scroll bar
// after `name` (the dialog's title); a bar with nothing to scroll they do not list.
ScrollView {
    property string name

    contentWidth: availableWidth
}
