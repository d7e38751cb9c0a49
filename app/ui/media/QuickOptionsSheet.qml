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

        SwitchRow {
            objectName: "saveHistorySwitch"
            Layout.topMargin: Theme.spacingS
            LayoutMirroring.enabled: Tr.rightToLeft
            LayoutMirroring.childrenInherit: true
            // The sheet's own margins frame the row.
            padding: 0
            verticalPadding: 0
            focus: true
            text: Tr.settings.saveHistory
            value: panel.model.saveHistory
            onSwitched: value => panel.model.setSaveHistory(value)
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
