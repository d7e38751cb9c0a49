pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Couchwave.I18n
import Couchwave.Ui

// The port, the discovery ways and the scan range. Nothing is stored before "OK"; Enter in
// a field changes nothing.
AppDialog {
    id: dialog
    objectName: "networkSettingsDialog"

    required property NetworkSettingsModel model

    title: Tr.networkSettings.port

    // A text field with an information icon at its end.
    component HintedField: RowLayout {
        id: hinted
        property alias text: field.text
        property string hint
        // What screen readers name the field by.
        property string label
        property string information
        property bool digitsOnly: false

        Layout.fillWidth: true
        spacing: Theme.spacingXs
        TextField {
            id: field
            objectName: hinted.objectName + "Field"
            Layout.fillWidth: true
            placeholderText: hinted.hint
            Accessible.name: hinted.label
            Accessible.description: hinted.hint
            inputMethodHints: hinted.digitsOnly ? Qt.ImhDigitsOnly : Qt.ImhNone
            validator: hinted.digitsOnly ? digits : null
            RegularExpressionValidator {
                id: digits
                regularExpression: /[0-9]*/
            }
        }
        IconButton {
            glyph: Icons.hint
            // The tooltip shows the whole paragraph; a listener hears a short name first.
            text: hinted.information
            Accessible.name: Tr.common.details
            Accessible.description: hinted.information
        }
    }

    // The dialog's own content: its fields are named by id, which a deferred contentItem forbids.
    DialogScrollView {
        anchors.fill: parent
        name: dialog.title
        LayoutMirroring.enabled: Tr.rightToLeft
        LayoutMirroring.childrenInherit: true
        implicitWidth: dialog.maxContentWidth
        implicitHeight: fields.implicitHeight
        contentWidth: availableWidth
        ColumnLayout {
            id: fields
            width: parent.width
            spacing: Theme.spacingS
            HintedField {
                id: portField
                objectName: "port"
                text: dialog.model.portText
                hint: Tr.networkSettings.portField
                label: Tr.networkSettings.port
                information: Tr.networkSettings.portHint
                digitsOnly: true
            }
            SwitchRow {
                // Flush with the fields above and below.
                leftPadding: 0
                rightPadding: 0
                objectName: "multicastScan"
                text: Tr.networkSettings.multicastDiscovery
                value: dialog.model.multicastScan
                onSwitched: value => dialog.model.multicastScan = value
            }
            HintedField {
                id: groupField
                objectName: "multicastGroup"
                enabled: dialog.model.multicastScan
                text: dialog.model.groupText
                hint: Tr.networkSettings.multicastGroup
                label: Tr.networkSettings.multicastGroupLabel
                information: Tr.networkSettings.multicastHint
            }
            SwitchRow {
                // Flush with the fields above and below.
                leftPadding: 0
                rightPadding: 0
                objectName: "mdnsScan"
                text: Tr.networkSettings.mdnsDiscovery
                subtitle: Tr.networkSettings.networkScanHint
                value: dialog.model.mdnsScan
                onSwitched: value => dialog.model.mdnsScan = value
            }
            SwitchRow {
                // Flush with the fields above and below.
                leftPadding: 0
                rightPadding: 0
                objectName: "fullNetScan"
                text: Tr.networkSettings.networkScan
                value: dialog.model.fullNetScan
                onSwitched: value => dialog.model.fullNetScan = value
            }
            HintedField {
                id: rangeField
                objectName: "scanRange"
                enabled: dialog.model.fullNetScan
                text: dialog.model.rangeText
                hint: Tr.networkSettings.scanRange
                label: Tr.networkSettings.scanRangeLabel
                information: Tr.networkSettings.scanRangeHint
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
            objectName: "okButton"
            text: Tr.common.ok
            filled: true
            onClicked: dialog.model.save(portField.text, groupField.text, rangeField.text)
        }
    }
}
