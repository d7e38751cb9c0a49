pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Couchwave.I18n
import Couchwave.Ui

// The media tab's "Show more" section: the devices of the hidden types, this device when its
// type is hidden, and the help.
ColumnLayout {
    id: section

    required property MediaTab tab

    spacing: Theme.spacingS

    Repeater {
        model: section.tab.model.moreDevices
        delegate: MediaDeviceTile {
            objectName: "moreDevice_" + index
            contentHeightHint: section.tab.tileContentHeight
            viewport: section.tab.deviceList
            offset: section.tab.moreSectionY
            onClicked: section.tab.model.openMore(index)
        }
    }
    MediaDeviceTile {
        objectName: "thisDeviceMoreRow"
        contentHeightHint: section.tab.tileContentHeight
        visible: section.tab.model.thisInMore
        index: -1
        rowTitle: Tr.devices.deviceTypes[6]
        deviceType: 6
        deviceModel: section.tab.model.thisModel
        address: section.tab.model.thisName
        paired: true
        onClicked: section.tab.model.openThisDevice()
    }
    PlainLabel {
        Layout.fillWidth: true
        text: Tr.devices.listHelp
        wrapMode: Text.Wrap
        lineHeight: 1.6
        horizontalAlignment: Text.AlignHCenter
        color: Theme.onSurface
    }
    AppButton {
        objectName: "needHelpButton"
        Layout.alignment: Qt.AlignHCenter
        text: Tr.devices.needHelp
        flat: true
        onClicked: section.tab.model.openHelp()
    }
}
