pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Couchwave.I18n
import Couchwave.Ui

// One device's media files, as a list or a grid: the user picks one to open there. Closing
// the page any way answers nothing.
Page {
    id: page
    objectName: "fileBrowserPage"

    required property FileBrowserModel model

    readonly property var sortLabels: [Tr.files.sortName, Tr.files.sortSize, Tr.files.sortType, Tr.files.sortDate]

    focus: true
    background: PageBackdrop {}
    Keys.onEscapePressed: Navigator.cancel(page)

    // The badge of a file's extension: upper case, bold, shrunk to fit its card.
    component FileTypeBadge: Rectangle {
        id: badgeCard

        property string badge

        implicitWidth: Theme.fileBadgeSize
        implicitHeight: Theme.fileBadgeSize
        radius: Theme.spacingS
        color: Theme.surface
        border.width: 1
        border.color: Theme.outline
        PlainLabel {
            anchors.fill: parent
            anchors.margins: Theme.spacingXs
            text: badgeCard.badge
            font.bold: true
            font.pixelSize: Theme.fontBody
            fontSizeMode: Text.Fit
            minimumPixelSize: 6
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            color: Theme.onSurface
            Accessible.ignored: true
        }
    }

    // A type filter: "All" or one kind of file, with its icon.
    component FilterChip: ChoiceChip {
        property int type
        selected: page.model.typeFilter === type
        chipHeight: Theme.buttonMinHeight - Theme.spacingS
        chipRadius: Theme.spacingS
        outlineWhenSelected: true
        onChosen: page.model.setTypeFilter(type)
    }

    header: ToolBar {
        Material.background: "transparent"
        Material.elevation: 0
        LayoutMirroring.enabled: Tr.rightToLeft
        LayoutMirroring.childrenInherit: true
        RowLayout {
            anchors.fill: parent
            IconButton {
                id: sortButton
                objectName: "sortButton"
                glyph: Icons.sort
                text: Tr.files.sort
                onClicked: sortMenu.open()
                Menu {
                    id: sortMenu
                    objectName: "sortMenu"
                    y: sortButton.height
                    Repeater {
                        model: page.sortLabels
                        delegate: AppMenuItem {
                            id: sortItem
                            required property int index
                            required property string modelData
                            readonly property bool current: page.model.sortField === index
                            objectName: "sort_" + index
                            text: modelData
                            trailingGlyph: sortItem.current ? (page.model.ascending ? Icons.sortUp : Icons.sortDown) : ""
                            // Screen readers hear the current sort as checked, with its direction.
                            checkable: true
                            checked: sortItem.current
                            Accessible.description: sortItem.current ? (page.model.ascending ? Tr.files.ascending : Tr.files.descending) : ""
                            onTriggered: {
                                sortItem.checked = Qt.binding(() => sortItem.current);
                                page.model.selectSort(index);
                            }
                        }
                    }
                }
            }
            PlainLabel {
                objectName: "fileBrowserTitle"
                Layout.fillWidth: true
                text: page.model.remote ? Tr.files.openFileOnDevice(page.model.deviceName) : Tr.files.openFile
                font.pixelSize: Theme.fontTitle
                font.weight: Font.Medium
                elide: Text.ElideRight
                color: Theme.onSurface
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            IconButton {
                objectName: "closeButton"
                glyph: Icons.close
                text: Tr.common.close
                onClicked: Navigator.cancel(page)
            }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: Theme.spacingS
        LayoutMirroring.enabled: Tr.rightToLeft
        LayoutMirroring.childrenInherit: true

        Flickable {
            objectName: "filterChips"
            Layout.fillWidth: true
            Layout.preferredHeight: chips.implicitHeight
            contentWidth: chips.implicitWidth + 2 * Theme.spacingL
            boundsBehavior: Flickable.StopAtBounds
            flickableDirection: Flickable.HorizontalFlick
            clip: true
            Row {
                id: chips
                x: Theme.spacingL
                spacing: Theme.spacingS
                FilterChip {
                    objectName: "filter_all"
                    text: Tr.files.all
                    type: -1
                }
                FilterChip {
                    objectName: "filter_video"
                    text: Tr.files.videos
                    glyph: Icons.video
                    type: 0
                }
                FilterChip {
                    objectName: "filter_audio"
                    text: Tr.files.audio
                    glyph: Icons.audio
                    type: 1
                }
                FilterChip {
                    objectName: "filter_other"
                    text: Tr.files.other
                    glyph: Icons.otherFile
                    type: 2
                }
            }
        }

        PlainLabel {
            objectName: "truncatedNotice"
            visible: page.model.truncated
            Layout.fillWidth: true
            Layout.leftMargin: Theme.spacingL
            Layout.rightMargin: Theme.spacingL
            text: Tr.files.showingFirstFiles(page.model.listedCount)
            wrapMode: Text.Wrap
            font.pixelSize: Theme.fontLabel
            color: Theme.onSurface
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            // Only the shown view holds the rows, so only its delegates are made.
            ListView {
                id: list
                objectName: "fileList"
                anchors.fill: parent
                visible: !page.model.gridView && page.model.shownCount > 0
                focus: !page.model.gridView
                activeFocusOnTab: visible
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                bottomMargin: Theme.actionButtonSize + 2 * Theme.spacingL
                model: page.model.gridView ? null : page.model.files
                Accessible.role: Accessible.List
                Accessible.name: Tr.files.openFile
                ScrollBar.vertical: ScrollBar {}
                delegate: fileRow
            }
            GridView {
                id: grid
                objectName: "fileGrid"
                readonly property int columns: page.model.gridColumns(page.width)
                anchors.fill: parent
                visible: page.model.gridView && page.model.shownCount > 0
                focus: page.model.gridView
                activeFocusOnTab: visible
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                cellWidth: Math.floor(width / columns)
                cellHeight: cellWidth
                bottomMargin: Theme.actionButtonSize + 2 * Theme.spacingL
                model: page.model.gridView ? page.model.files : null
                Accessible.role: Accessible.List
                Accessible.name: Tr.files.openFile
                ScrollBar.vertical: ScrollBar {}
                delegate: fileTile
            }
            PlainLabel {
                objectName: "noFilesLabel"
                anchors.centerIn: parent
                visible: page.model.shownCount === 0
                text: Tr.files.noFilesOfThisType
                color: Theme.onSurface
            }
        }
    }

    Component {
        id: fileRow
        AppDelegate {
            id: row
            required property int index
            required property string fileName
            required property string fileBadge
            required property string fileDetails
            objectName: "file_" + index
            width: list.width
            focus: ListView.isCurrentItem
            focusPolicy: Qt.NoFocus
            text: fileName
            Accessible.description: fileDetails
            contentItem: RowLayout {
                spacing: Theme.spacingL
                FileTypeBadge {
                    badge: row.fileBadge
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 0
                    PlainLabel {
                        Layout.fillWidth: true
                        text: row.fileName
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font.pixelSize: Theme.fontBody
                        color: Theme.onSurface
                    }
                    PlainLabel {
                        Layout.fillWidth: true
                        text: row.fileDetails
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font.pixelSize: Theme.fontLabel
                        color: Theme.onSurface
                        opacity: 0.8
                    }
                }
            }
            onClicked: page.model.choose(index)
            FocusRing {
                anchors.margins: Theme.focusRingMargin
                shown: row.activeFocus && list.activeFocus
            }
        }
    }

    Component {
        id: fileTile
        AppDelegate {
            id: tile
            required property int index
            required property string fileName
            required property string fileBadge
            required property string fileSize
            objectName: "file_" + index
            width: grid.cellWidth
            height: grid.cellHeight
            focus: GridView.isCurrentItem
            focusPolicy: Qt.NoFocus
            text: fileName
            Accessible.description: fileSize
            padding: Theme.spacingM
            background: Rectangle {
                radius: Theme.spacingM
                color: Theme.surface
                border.width: 1
                border.color: Theme.outline
            }
            contentItem: ColumnLayout {
                spacing: Theme.spacingXs
                PlainLabel {
                    Layout.fillWidth: true
                    text: tile.fileSize
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    elide: Text.ElideRight
                    maximumLineCount: 2
                    font.pixelSize: Theme.fontLabel
                    color: Theme.onSurface
                }
                PlainLabel {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    text: tile.fileBadge
                    font.bold: true
                    font.pixelSize: Theme.appIconSize
                    fontSizeMode: Text.Fit
                    minimumPixelSize: 6
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    maximumLineCount: 2
                    color: Theme.primary
                }
                PlainLabel {
                    Layout.fillWidth: true
                    text: tile.fileName
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    elide: Text.ElideRight
                    maximumLineCount: 2
                    font.pixelSize: Theme.fontBody
                    color: Theme.onSurface
                }
            }
            onClicked: page.model.choose(index)
            FocusRing {
                anchors.margins: Theme.focusRingMargin
                ringRadius: Theme.spacingM
                shown: tile.activeFocus && grid.activeFocus
            }
        }
    }

    ActionButton {
        objectName: "viewToggleButton"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: Theme.spacingL
        LayoutMirroring.enabled: Tr.rightToLeft
        glyph: page.model.gridView ? Icons.listView : Icons.gridView
        text: page.model.gridView ? Tr.files.listView : Tr.files.gridView
        onClicked: page.model.toggleGridView()
    }
}
