pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Couchwave.I18n
import Couchwave.Ui

// What one paired device may make this device do, the name it has here, and whether the
// media tab hides it. "OK" answers true once the model has handed over the edited record.
AppDialog {
    id: dialog
    objectName: "permissionEditorDialog"

    required property PermissionEditorModel model

    title: dialog.model.name
    padding: Theme.spacingL

    // Grows and shrinks with what it shows (a long name over two lines, the name's field),
    // once it is open: the opening has a transition of its own.
    Behavior on height {
        enabled: dialog.opened
        NumberAnimation {
            id: sizeAnimation
            duration: 200
        }
    }

    function commitName() {
        nameField.text = dialog.model.commitName(nameField.text);
    }

    function startEditing() {
        nameField.text = dialog.model.name;
        dialog.model.startEditing();
        nameField.forceActiveFocus();
    }

    header: RowLayout {
        LayoutMirroring.enabled: Tr.rightToLeft
        LayoutMirroring.childrenInherit: true
        spacing: Theme.spacingS
        PlainLabel {
            objectName: "dialogTitle"
            visible: !dialog.model.editing
            Layout.fillWidth: true
            Layout.leftMargin: Theme.spacingXl
            Layout.rightMargin: Theme.spacingXl
            Layout.topMargin: Theme.spacingXl
            text: dialog.model.name
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            font.bold: true
            font.pixelSize: Theme.fontTitle
            color: Theme.onSurface
        }
        TextField {
            id: nameField
            objectName: "nameField"
            visible: dialog.model.editing
            Layout.fillWidth: true
            Layout.leftMargin: Theme.spacingXl
            Layout.topMargin: Theme.spacingL
            Accessible.name: Tr.devices.editName
            onAccepted: dialog.commitName()
        }
        IconButton {
            objectName: dialog.model.editing ? "doneButton" : "editNameButton"
            Layout.topMargin: Theme.spacingL
            Layout.rightMargin: Theme.spacingL
            Layout.alignment: Qt.AlignTop
            glyph: dialog.model.editing ? Icons.done : Icons.edit
            text: dialog.model.editing ? Tr.common.done : Tr.devices.editName
            onClicked: dialog.model.editing ? dialog.commitName() : dialog.startEditing()
        }
    }

    ColumnLayout {
        anchors.fill: parent
        // While the frame is still growing, the rows stay inside it, clear of the buttons.
        clip: true
        LayoutMirroring.enabled: Tr.rightToLeft
        LayoutMirroring.childrenInherit: true
        implicitWidth: dialog.maxContentWidth
        spacing: 0
        PlainLabel {
            Layout.fillWidth: true
            Layout.bottomMargin: Theme.spacingS
            text: Tr.permissions.title
            color: Theme.onSurface
        }
        Repeater {
            model: [
                { label: Tr.permissions.playback, glyph: Icons.actionPlay, grant: "allowPlayback" },
                { label: Tr.permissions.volume, glyph: Icons.actionUnmute, grant: "allowVolume" },
                { label: Tr.permissions.openUrl, glyph: Icons.actionOpenUrl, grant: "allowOpenUrl" },
                { label: Tr.permissions.openFile, glyph: Icons.actionOpenFile, grant: "allowOpenFile" },
                { label: Tr.permissions.fullScreen, glyph: Icons.actionFullScreen, grant: "allowFullScreen" }
            ]
            delegate: RowLayout {
                id: permissionRow
                required property var modelData
                readonly property bool granted: dialog.model.desktop && dialog.model[permissionRow.modelData.grant]
                Layout.fillWidth: true
                spacing: Theme.spacingS
                SwitchRow {
                    id: box
                    objectName: "grant_" + permissionRow.modelData.grant
                    indicatorKind: SwitchRow.LeadingCheckBox
                    enabled: dialog.model.desktop
                    value: permissionRow.granted
                    text: dialog.model.desktop ? permissionRow.modelData.label : permissionRow.modelData.label + " *"
                    onSwitched: value => dialog.model[permissionRow.modelData.grant] = value
                }
                IconGlyph {
                    glyph: permissionRow.modelData.glyph
                    color: Theme.onSurface
                    opacity: box.enabled && box.checked ? 1 : Theme.inactiveIconOpacity
                }
            }
        }
        PlainLabel {
            visible: !dialog.model.desktop
            Layout.fillWidth: true
            text: Tr.permissions.unavailableOn(dialog.model.systemName)
            wrapMode: Text.Wrap
            font.pixelSize: Theme.fontLabel
            color: Theme.onSurface
        }
        MenuSeparator {
            Layout.fillWidth: true
        }
        SwitchRow {
            objectName: "hideDeviceSwitch"
            indicatorKind: SwitchRow.LeadingSwitch
            text: Tr.devices.hideFromList
            value: dialog.model.hideDevice
            onSwitched: value => dialog.model.hideDevice = value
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
            onClicked: {
                dialog.model.confirm(nameField.text);
                dialog.answer(true);
            }
        }
    }
}
