import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Couchwave.I18n
import Couchwave.Ui

// "Look up IP address": probes the typed IP[:port] and, when a device answers, goes on
// to the pairing request's confirmation.
AppDialog {
    id: dialog
    objectName: "addByAddressDialog"

    required property AddDeviceByAddressModel model

    title: Tr.devices.lookUpAddress

    onOpened: field.forceActiveFocus()

    ColumnLayout {
        anchors.fill: parent
        LayoutMirroring.enabled: Tr.rightToLeft
        LayoutMirroring.childrenInherit: true
        implicitWidth: dialog.maxContentWidth
        spacing: Theme.spacingS
        PlainLabel {
            Layout.fillWidth: true
            text: Tr.devices.portOptional(dialog.model.defaultPort)
            wrapMode: Text.Wrap
            color: Theme.onSurface
        }
        TextField {
            id: field
            objectName: "addressField"
            Layout.fillWidth: true
            placeholderText: Tr.devices.addressHint
            Accessible.name: Tr.devices.addressHint
            enabled: !dialog.model.busy
            inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
            onAccepted: dialog.model.submit(field.text)
        }
        RowLayout {
            objectName: "failedToConnect"
            visible: dialog.model.failed
            spacing: Theme.spacingS
            IconGlyph {
                glyph: Icons.error
                color: Theme.error
            }
            PlainLabel {
                Layout.fillWidth: true
                text: Tr.devices.failedToConnect
                wrapMode: Text.Wrap
                color: Theme.error
            }
        }
    }

    footer: DialogButtonBox {
        LayoutMirroring.enabled: Tr.rightToLeft
        LayoutMirroring.childrenInherit: true
        AppButton {
            objectName: "cancelButton"
            text: Tr.common.cancel
            flat: true
            onClicked: dialog.close()
        }
        AppButton {
            objectName: "submitButton"
            text: Tr.common.submit
            filled: true
            enabled: !dialog.model.busy
            onClicked: dialog.model.submit(field.text)
        }
    }
}
