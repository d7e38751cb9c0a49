pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import Couchwave.I18n
import Couchwave.Ui

// "System" and every language by its own name; a choice is stored and closes the dialog.
// The icon beside the title saves the chosen language's table file for translators.
AppDialog {
    id: dialog
    objectName: "languageDialog"

    required property LanguageDialogModel model

    title: Tr.settings.language

    header: RowLayout {
        id: titleBar
        LayoutMirroring.enabled: Tr.rightToLeft
        LayoutMirroring.childrenInherit: true
        spacing: Theme.spacingS
        PlainLabel {
            objectName: "dialogTitle"
            Layout.fillWidth: true
            Layout.leftMargin: Theme.spacingXl
            Layout.topMargin: Theme.spacingXl
            text: dialog.title
            horizontalAlignment: Text.AlignLeft
            font.bold: true
            font.pixelSize: Theme.fontTitle
            color: Theme.onSurface
        }
        IconButton {
            objectName: "exportTranslationButton"
            Layout.rightMargin: Theme.spacingL
            Layout.topMargin: Theme.spacingL
            glyph: Icons.exportTranslation
            text: Tr.settings.editTranslation
            onClicked: saveDialog.open()
        }
        FileDialog {
            id: saveDialog
            objectName: "translationSaveDialog"
            // A popup is no window: the dialog is told which window it belongs to.
            parentWindow: titleBar.Window.window
            fileMode: FileDialog.SaveFile
            nameFilters: ["JSON (*.json)"]
            currentFolder: dialog.model.exportFolder
            selectedFile: dialog.model.exportFolder + "/" + encodeURIComponent(dialog.model.suggestedFileName)
            onAccepted: dialog.model.exportTo(selectedFile)
        }
    }

    ListView {
        objectName: "languageList"
        anchors.fill: parent
        LayoutMirroring.enabled: Tr.rightToLeft
        LayoutMirroring.childrenInherit: true
        implicitWidth: dialog.maxContentWidth
        implicitHeight: contentHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: dialog.model.names
        currentIndex: dialog.model.selectedIndex
        // Each row is a radio button to screen readers, checked while its language is chosen.
        delegate: RadioDelegate {
            id: row
            required property int index
            required property string modelData
            readonly property bool selected: index === dialog.model.selectedIndex
            objectName: "language_" + index
            width: ListView.view.width
            text: modelData
            focus: selected
            focusPolicy: Qt.StrongFocus
            autoExclusive: false
            checked: selected
            indicator: null
            Accessible.name: text
            Accessible.onToggleAction: row.choose()
            Accessible.onPressAction: row.choose()
            Keys.onReturnPressed: row.choose()
            Keys.onEnterPressed: row.choose()
            onClicked: row.choose()

            function choose() {
                row.checked = Qt.binding(() => row.selected);
                dialog.model.select(row.index);
            }

            contentItem: RowLayout {
                spacing: Theme.spacingM
                RadioButton {
                    checked: row.selected
                    focusPolicy: Qt.NoFocus
                    Accessible.ignored: true
                    onClicked: row.choose()
                }
                PlainLabel {
                    Layout.fillWidth: true
                    text: row.modelData
                    horizontalAlignment: Text.AlignLeft
                    elide: Text.ElideRight
                    color: Theme.onSurface
                }
            }
            FocusRing {
                anchors.margins: Theme.focusRingMargin
                shown: row.visualFocus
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
    }
}
