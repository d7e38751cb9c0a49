import QtQuick
import QtQuick.Layouts
import Couchwave.I18n
import Couchwave.Ui

// One history entry: its command icon, title and result badge, the subtitle, and at the
// end the row menu, or a checkbox in selection mode.
AppDelegate {
    id: row

    required property HistoryTabModel tabModel
    required property string entryId
    required property string title
    required property string subtitle
    required property string glyph
    required property string result
    required property string resultLabel
    required property bool selected

    // The row's menu button was pressed; the tab holds the one menu of all rows.
    signal menuRequested(Item button)

    readonly property color resultColor: result === "performed" ? Theme.performed
        : result === "ignored" ? Theme.ignored : Theme.error

    objectName: "historyRow_" + entryId
    width: ListView.view ? ListView.view.width : implicitWidth
    text: title
    Accessible.description: subtitle
    Accessible.selected: selected
    topPadding: Theme.spacingS
    bottomPadding: Theme.spacingS
    leftPadding: Theme.spacingL
    rightPadding: Theme.spacingS

    background: Rectangle {
        color: row.selected ? Theme.primary : "transparent"
        opacity: row.selected ? Theme.selectionAlpha : 1
    }

    onClicked: row.tabModel.onRowTap(row.entryId)
    onPressAndHold: row.tabModel.onRowLongPress(row.entryId)

    contentItem: RowLayout {
        spacing: Theme.spacingL
        IconGlyph {
            glyph: row.glyph
            color: Theme.onSurface
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: Theme.spacingXs
            RowLayout {
                Layout.fillWidth: true
                spacing: Theme.spacingS
                PlainLabel {
                    objectName: "rowTitle"
                    Layout.fillWidth: implicitWidth > width
                    Layout.maximumWidth: implicitWidth
                    Layout.fillHeight: false
                    text: row.title
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.pixelSize: Theme.fontBody
                    font.weight: Font.Medium
                    color: Theme.onSurface
                }
                PlainLabel {
                    objectName: "resultBadge"
                    leftPadding: Theme.spacingS
                    rightPadding: Theme.spacingS
                    topPadding: Theme.spacingXs / 2
                    bottomPadding: Theme.spacingXs / 2
                    text: row.resultLabel
                    font.pixelSize: Theme.fontLabel
                    color: row.resultColor
                    background: Rectangle {
                        radius: Theme.badgeRadius
                        color: Qt.alpha(row.resultColor, Theme.badgeAlpha)
                    }
                }
                Item { Layout.fillWidth: true }
            }
            PlainLabel {
                objectName: "rowSubtitle"
                Layout.fillWidth: true
                text: row.subtitle
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                font.pixelSize: Theme.fontLabel
                color: Theme.onSurface
            }
        }
        IconButton {
            objectName: "rowMenuButton"
            visible: !row.tabModel.selectionMode
            glyph: Icons.more
            // No tooltip over every row; screen readers still hear the button's name.
            text: ""
            Accessible.name: Tr.common.menu
            onClicked: row.menuRequested(this)
        }
        IconButton {
            objectName: "rowCheckbox"
            visible: row.tabModel.selectionMode
            glyph: row.selected ? Icons.checkBox : Icons.checkBoxBlank
            contentColor: row.selected ? Theme.primary : Theme.onSurface
            text: Tr.common.select
            checkable: false
            Accessible.checkable: true
            Accessible.checked: row.selected
            onClicked: row.tabModel.toggleSelection(row.entryId)
        }
    }
}
