import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Couchwave.I18n
import Couchwave.Ui

// The media tab's quick options: "Save to history", and "Close".
PopupPanel {
    id: panel
    objectName: "quickOptionsSheet"

    required property QuickOptionsModel model

    title: Tr.remote.quickOptions
    bottomPadding_: Theme.spacingXl

    ColumnLayout {
        width: parent.width
        spacing: Theme.spacingS

        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: Theme.spacingS
            LayoutMirroring.enabled: Tr.rightToLeft
            LayoutMirroring.childrenInherit: true
            PlainLabel {
                Layout.fillWidth: true
                text: Tr.settings.saveHistory
                wrapMode: Text.Wrap
                color: Theme.onSurface
            }
            Switch {
                id: saveHistory
                objectName: "saveHistorySwitch"
                checked: panel.model.saveHistory
                focus: true
                focusPolicy: Qt.StrongFocus
                // The switch shows what is stored: a write that fails leaves it as it was.
                onToggled: {
                    const wanted = checked;
                    checked = Qt.binding(() => panel.model.saveHistory);
                    panel.model.setSaveHistory(wanted);
                }
                Accessible.name: Tr.settings.saveHistory
                Accessible.onToggleAction: saveHistory.flip()
                Accessible.onPressAction: saveHistory.flip()

                function flip() {
                    saveHistory.toggle();
                    saveHistory.toggled();
                }
                FocusRing {
                    shown: saveHistory.visualFocus
                }
            }
        }
        MenuSeparator {
            Layout.fillWidth: true
        }
        AppButton {
            objectName: "quickOptionsClose"
            Layout.alignment: Qt.AlignHCenter
            text: Tr.common.close
            filled: true
            onClicked: panel.answer(true)
        }
    }
}
