pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Couchwave.I18n
import Couchwave.Ui

// "Network Log & Info": the in-app network log, and what support needs to know about this
// device, with the reset of everything stored.
Page {
    id: page
    objectName: "diagnosticsPage"

    required property DiagnosticsModel model

    focus: true
    background: PageBackdrop {}
    header: ColumnLayout {
        spacing: 0
        ToolBar {
            Layout.fillWidth: true
            implicitHeight: Theme.topBarHeight
            Material.background: "transparent"
            Material.elevation: 0
            RowLayout {
                anchors.fill: parent
                IconButton {
                    objectName: "backButton"
                    focus: true
                    glyph: Icons.back
                    flipped: Tr.rightToLeft
                    text: Tr.common.back
                    onClicked: Navigator.cancel(page)
                }
                PlainLabel {
                    Layout.fillWidth: true
                    text: Tr.log.title
                    font.pixelSize: Theme.fontTitle
                    color: Theme.onSurface
                    elide: Text.ElideRight
                }
            }
        }
        TabBar {
            id: tabs
            objectName: "diagnosticsTabs"
            Layout.fillWidth: true
            Material.background: "transparent"
            Repeater {
                model: [
                    { glyph: Icons.tabLog, name: Tr.log.title, id: "logTab" },
                    { glyph: Icons.tabInfo, name: Tr.systemInfo.title, id: "infoTab" }
                ]
                TabButton {
                    id: tab
                    required property var modelData
                    required property int index
                    objectName: modelData.id
                    text: modelData.name
                    display: AbstractButton.IconOnly
                    focusPolicy: Qt.StrongFocus
                    contentItem: IconGlyph {
                        glyph: tab.modelData.glyph
                        color: tab.checked ? Theme.primary : Theme.onSurface
                    }
                    AppToolTip {
                        text: tab.text
                        visible: tab.hovered || tab.visualFocus
                    }
                    FocusRing {
                        shown: tab.visualFocus
                    }
                    Accessible.role: Accessible.PageTab
                    Accessible.name: text
                    // Emitting clicked() alone would not check the tab.
                    Accessible.onPressAction: tabs.setCurrentIndex(tab.index)
                }
            }
        }
    }

    // A column at most 540 wide, centred, scrolling, with a margin on every side.
    component Pane: Flickable {
        id: pane
        default property alias content: column.data
        contentWidth: width
        contentHeight: column.implicitHeight + 2 * Theme.spacingL
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}
        ColumnLayout {
            id: column
            y: Theme.spacingL
            x: (pane.width - width) / 2
            width: Math.min(Theme.diagnosticsMaxWidth, Math.max(0, pane.width - 2 * Theme.spacingL))
            spacing: Theme.spacingS
        }
    }

    StackLayout {
        anchors.fill: parent
        currentIndex: tabs.currentIndex

        Pane {
            objectName: "logPane"
            Repeater {
                model: page.model.logRows
                RowLayout {
                    id: line
                    required property var modelData
                    Layout.fillWidth: true
                    spacing: 0
                    PlainLabel {
                        Layout.alignment: Qt.AlignTop
                        text: line.modelData.time
                        font.bold: true
                        font.family: "monospace"
                        color: Theme.onSurface
                    }
                    // Log lines carry other devices' names: plain text only.
                    PlainLabel {
                        objectName: "logLine"
                        Layout.fillWidth: true
                        text: line.modelData.text
                        // The start side, whatever script the line is in.
                        horizontalAlignment: Text.AlignLeft
                        wrapMode: Text.Wrap
                        color: Theme.onSurface
                    }
                }
            }
            PlainLabel {
                objectName: "logEmpty"
                visible: page.model.logEmpty
                Layout.fillWidth: true
                text: Tr.common.empty
                horizontalAlignment: Text.AlignLeft
                opacity: 0.7
                color: Theme.onSurface
            }
            RowLayout {
                Layout.topMargin: Theme.spacingS
                spacing: Theme.spacingS
                AppButton {
                    objectName: "copyLogButton"
                    text: Tr.common.copy
                    enabled: !page.model.logEmpty
                    onClicked: page.model.copyLog()
                }
                AppButton {
                    objectName: "clearLogButton"
                    text: Tr.history.clear
                    enabled: !page.model.logEmpty
                    onClicked: page.model.clearLog()
                }
            }
        }

        Pane {
            objectName: "infoPane"
            Repeater {
                model: page.model.infoRows
                ColumnLayout {
                    id: row
                    required property var modelData
                    required property int index
                    Layout.fillWidth: true
                    Layout.bottomMargin: Theme.spacingS
                    spacing: Theme.spacingXs
                    PlainLabel {
                        Layout.fillWidth: true
                        text: row.modelData.label
                        horizontalAlignment: Text.AlignLeft
                        font.bold: true
                        color: Theme.onSurface
                    }
                    PlainLabel {
                        objectName: "infoValue_" + row.index
                        Layout.fillWidth: true
                        text: row.modelData.value
                        horizontalAlignment: Text.AlignLeft
                        wrapMode: Text.Wrap
                        color: Theme.onSurface
                    }
                }
            }
            PlainLabel {
                objectName: "restartHint"
                visible: page.model.resetDone
                Layout.fillWidth: true
                text: page.model.restartHint
                wrapMode: Text.Wrap
                font.bold: true
                color: Theme.error
            }
            RowLayout {
                spacing: Theme.spacingS
                AppButton {
                    objectName: "copyInfoButton"
                    text: Tr.common.copy
                    onClicked: page.model.copyInfo()
                }
                AppButton {
                    objectName: "resetButton"
                    text: Tr.common.reset
                    alert: true
                    enabled: !page.model.resetDone
                    onClicked: page.model.reset()
                }
            }
        }
    }
}
