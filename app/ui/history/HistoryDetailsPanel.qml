pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Couchwave.I18n
import Couchwave.Ui

// The details of one history entry in a bottom sheet: a line each for the URL, the
// device, the time and the status; the URL line copies the full URL. "Repeat" answers
// "repeat".
PopupPanel {
    id: panel
    objectName: "historyDetailsPanel"

    required property HistoryDetailsModel model

    title: model.title

    ColumnLayout {
        width: parent.width
        spacing: Theme.spacingXs

        Repeater {
            model: panel.model.lines
            delegate: AppDelegate {
                id: line
                required property var modelData
                required property int index
                readonly property bool isUrl: modelData.kind === "url"
                readonly property color lineColor: isUrl ? Theme.primary : modelData.error ? Theme.error : Theme.onSurface
                objectName: "detail_" + modelData.kind
                Layout.fillWidth: true
                text: modelData.text
                // Only the URL line does something when pressed.
                focusPolicy: isUrl ? Qt.StrongFocus : Qt.NoFocus
                hoverEnabled: isUrl
                background: Item {}
                onClicked: if (line.isUrl) panel.model.copyDetail(line.index)
                contentItem: RowLayout {
                    spacing: Theme.spacingM
                    IconGlyph {
                        glyph: line.modelData.glyph
                        size: Theme.iconSizeSmall
                        color: line.lineColor
                    }
                    PlainLabel {
                        Layout.fillWidth: true
                        text: line.modelData.text
                        wrapMode: Text.Wrap
                        font.pixelSize: Theme.fontBody
                        color: line.lineColor
                    }
                }
                AppToolTip {
                    text: line.modelData.tooltip
                    visible: text !== "" && (line.hovered || line.visualFocus)
                }
            }
        }

        AppButton {
            id: repeatButton
            objectName: "detailsRepeat"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: Theme.spacingS
            text: Tr.history.repeat
            filled: true
            focus: true
            onClicked: panel.answer("repeat")
            // The repeat icon before the word, as the row menu shows it.
            contentItem: RowLayout {
                spacing: Theme.spacingS
                IconGlyph {
                    objectName: "detailsRepeatIcon"
                    glyph: Icons.repeat
                    size: Theme.iconSizeSmall
                    color: repeatButton.contentColor
                }
                PlainLabel {
                    text: repeatButton.text
                    font: repeatButton.font
                    color: repeatButton.contentColor
                    verticalAlignment: Text.AlignVCenter
                }
            }
        }
    }
}
