import QtQuick
import QtQuick.Controls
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
    required property string spokenResult
    required property bool selected

    // The row's menu button was pressed; the tab holds the one menu of all rows.
    signal menuRequested(Item button)

    // The row's box follows its selection; a click or a screen reader's action on it asks the
    // tab to change the selection.
    function toggleFrom(box: CheckBox) {
        box.checked = Qt.binding(() => row.selected);
        row.tabModel.toggleSelection(row.entryId);
    }

    readonly property color resultColor: result === "performed" ? Theme.performed
        : result === "ignored" ? Theme.ignored : Theme.error

    objectName: "historyRow_" + entryId
    width: ListView.view ? ListView.view.width : implicitWidth
    text: title
    // A listener hears what the badge shows (and why a command failed) with the subtitle.
    Accessible.description: spokenResult + " \u2022 " + subtitle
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
        CheckBox {
            objectName: "rowCheckbox"
            visible: row.tabModel.selectionMode
            focusPolicy: Qt.StrongFocus
            checked: row.selected
            onClicked: row.toggleFrom(this)
            Accessible.name: Tr.common.select
            Accessible.onToggleAction: row.toggleFrom(this)
            Accessible.onPressAction: row.toggleFrom(this)
            Keys.onReturnPressed: row.toggleFrom(this)
            Keys.onEnterPressed: row.toggleFrom(this)
        }
    }
}
