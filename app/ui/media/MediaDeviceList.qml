import QtQuick

// The media tab's scrolling list of device rows: only the rows in sight, and a few beyond,
// are made. Its header and footer only keep room; what shows there are the tab's own items,
// laid over them. Qt 6.4 cannot make a list's header or footer from a file with bound
// components, and the tab's is one.
ListView {
    property real headerHeight
    property real footerHeight

    header: Item {
        width: 1
        height: (ListView.view as MediaDeviceList)?.headerHeight ?? 0
    }
    footer: Item {
        width: 1
        height: (ListView.view as MediaDeviceList)?.footerHeight ?? 0
    }
}
