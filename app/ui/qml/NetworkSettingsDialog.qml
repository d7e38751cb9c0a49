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
        property string information
        property bool digitsOnly: false

        Layout.fillWidth: true
        spacing: Theme.spacingXs
        TextField {
            id: field
            objectName: hinted.objectName + "Field"
            Layout.fillWidth: true
            placeholderText: hinted.hint
            Accessible.name: hinted.hint
            inputMethodHints: hinted.digitsOnly ? Qt.ImhDigitsOnly : Qt.ImhNone
            validator: hinted.digitsOnly ? digits : null
            RegularExpressionValidator {
                id: digits
                regularExpression: /[0-9]*/
            }
        }
        IconButton {
            glyph: Icons.hint
            text: hinted.information
        }
    }

    // A switch with its label, the whole row pressable.
    component SwitchRow: AppDelegate {
        id: row
        property bool value
        property string subtitle
        signal toggled(bool value)

        Layout.fillWidth: true
        // Flush with the fields above and below.
        leftPadding: 0
        rightPadding: 0
        Accessible.checkable: true
        Accessible.checked: value
        Accessible.description: subtitle
        onClicked: row.toggled(!row.value)
        contentItem: RowLayout {
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 0
                PlainLabel {
                    Layout.fillWidth: true
                    text: row.text
                    wrapMode: Text.Wrap
                    color: Theme.onSurface
                }
                PlainLabel {
                    Layout.fillWidth: true
                    visible: row.subtitle !== ""
                    text: row.subtitle
                    wrapMode: Text.Wrap
                    font.pixelSize: Theme.fontLabel
                    color: Theme.outline
                }
            }
            Switch {
                checked: row.value
                focusPolicy: Qt.NoFocus
                Accessible.ignored: true
                onToggled: {
                    const wanted = checked;
                    checked = Qt.binding(() => row.value);
                    row.toggled(wanted);
                }
            }
        }
    }

    // The dialog's own content: its fields are named by id, which a deferred contentItem forbids.
    ScrollView {
        anchors.fill: parent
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
                information: Tr.networkSettings.portHint
                digitsOnly: true
            }
            SwitchRow {
                objectName: "multicastScan"
                text: Tr.networkSettings.multicastDiscovery
                value: dialog.model.multicastScan
                onToggled: value => dialog.model.multicastScan = value
            }
            HintedField {
                id: groupField
                objectName: "multicastGroup"
                enabled: dialog.model.multicastScan
                text: dialog.model.groupText
                hint: Tr.networkSettings.multicastGroup
                information: Tr.networkSettings.multicastHint
            }
            SwitchRow {
                objectName: "mdnsScan"
                text: Tr.networkSettings.mdnsDiscovery
                subtitle: Tr.networkSettings.networkScanHint
                value: dialog.model.mdnsScan
                onToggled: value => dialog.model.mdnsScan = value
            }
            SwitchRow {
                objectName: "fullNetScan"
                text: Tr.networkSettings.networkScan
                value: dialog.model.fullNetScan
                onToggled: value => dialog.model.fullNetScan = value
            }
            HintedField {
                id: rangeField
                objectName: "scanRange"
                enabled: dialog.model.fullNetScan
                text: dialog.model.rangeText
                hint: Tr.networkSettings.scanRange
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
