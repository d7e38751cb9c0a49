pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Dialogs
import QtQuick.Layouts
import Couchwave.I18n
import Couchwave.Ui

// The settings, in five titled cards: media folders, history, network, colours and the
// application. The home page's settings tab embeds it; the drawer's page shows it with an
// app bar of its own (standalone).
Item {
    id: page
    objectName: standalone ? "settingsPageStandalone" : "settingsPage"

    property SettingsPageModel model: null
    property bool standalone: false

    readonly property var themeModes: ["light", "system", "dark"]
    readonly property var themeLabels: [Tr.appearance.themeLight, Tr.appearance.themeSystem, Tr.appearance.themeDark]
    readonly property var themeGlyphs: [Icons.themeLight, Icons.themeSystem, Icons.themeDark]
    readonly property int themeIndex: model ? Math.max(0, themeModes.indexOf(model.themeMode)) : 1

    // A row: an icon, a title and a subtitle, and whatever it carries at its end.
    component Tile: AppDelegate {
        id: tile
        property string glyph
        property string subtitle
        property color titleColor: Theme.onSurface
        default property alias trailing: trailingRow.data

        Layout.fillWidth: true
        Accessible.description: subtitle
        // A tile does something when pressed (most open a dialog): a button, not a list item.
        readonly property int screenReaderRole: Accessible.Button
        // The row is a child, not the contentItem: a deferred contentItem cannot hold the
        // trailing slot's id.
        contentItem: Item {}
        implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
            tileRow.implicitHeight + topPadding + bottomPadding)
        RowLayout {
            id: tileRow
            x: tile.leftPadding
            y: tile.topPadding
            width: tile.availableWidth
            height: tile.availableHeight
            spacing: Theme.spacingL
            IconGlyph {
                glyph: tile.glyph
                color: tile.titleColor
                opacity: tile.enabled ? 1 : Theme.disabledOpacity
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 0
                PlainLabel {
                    Layout.fillWidth: true
                    text: tile.text
                    horizontalAlignment: Text.AlignLeft
                    color: tile.titleColor
                    opacity: tile.enabled ? 1 : Theme.disabledOpacity
                    // Long titles (Greek, German) wrap in a narrow window rather than lose words.
                    wrapMode: Text.Wrap
                    font.pixelSize: Theme.fontBody
                }
                PlainLabel {
                    Layout.fillWidth: true
                    visible: tile.subtitle !== ""
                    text: tile.subtitle
                    horizontalAlignment: Text.AlignLeft
                    color: Theme.outline
                    // A long list of folders stays a few lines.
                    wrapMode: Text.Wrap
                    maximumLineCount: 3
                    elide: Text.ElideRight
                    font.pixelSize: Theme.fontLabel
                }
            }
            RowLayout {
                id: trailingRow
                spacing: 0
            }
        }
    }

    // A titled card of rows.
    component Section: ColumnLayout {
        id: section
        property string title
        default property alias rows: card.data

        Layout.fillWidth: true
        Layout.topMargin: Theme.spacingL
        spacing: Theme.spacingS
        PlainLabel {
            Layout.leftMargin: Theme.spacingL
            text: section.title
            color: Theme.primary
            font.pixelSize: Theme.fontTitleSmall
            font.weight: Font.Medium
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Card {
            Layout.fillWidth: true
            padding: 0
            borderWidth: 1
            borderColor: Qt.alpha(Theme.outline, Theme.cardBorderAlpha)
            ColumnLayout {
                id: card
                anchors.left: parent.left
                anchors.right: parent.right
                spacing: 0
            }
        }
    }

    FolderDialog {
        id: folderDialog
        objectName: "folderDialog"
        onAccepted: page.model?.addFolder(selectedFolder.toString())
    }

    Flickable {
        id: scroller
        objectName: "settingsScroller"
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight + 2 * Theme.spacingL + Theme.actionButtonSize
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        ColumnLayout {
            id: column
            objectName: "settingsContent"
            x: (scroller.width - width) / 2
            y: page.standalone ? 0 : Theme.spacingS
            width: Math.min(Theme.contentMaxWidth, Math.max(0, scroller.width - 2 * Theme.spacingL))
            spacing: 0

            Section {
                objectName: "settings_section_media"
                title: Tr.home.media
                PlainLabel {
                    Layout.fillWidth: true
                    Layout.margins: Theme.spacingL
                    text: Tr.mediaFolders.description
                    wrapMode: Text.Wrap
                    color: Theme.outline
                }
                Repeater {
                    model: page.model ? page.model.mediaFolders : []
                    delegate: Tile {
                        id: folderRow
                        required property int index
                        required property string modelData
                        objectName: "settings_folder_" + index
                        glyph: Icons.folder
                        text: page.model ? page.model.mediaFolderTitles[index] ?? "" : ""
                        subtitle: modelData
                        onClicked: page.model?.openFolder(folderRow.modelData)
                        IconButton {
                            objectName: "settings_removeFolder_" + folderRow.index
                            glyph: Icons.removeFolder
                            contentColor: Theme.error
                            text: Tr.mediaFolders.removeFolder
                            onClicked: page.model?.removeFolder(folderRow.modelData)
                        }
                    }
                }
                PlainLabel {
                    objectName: "settings_noFolders"
                    Layout.fillWidth: true
                    Layout.leftMargin: Theme.spacingL
                    Layout.rightMargin: Theme.spacingL
                    Layout.bottomMargin: Theme.spacingS
                    visible: !page.model || page.model.mediaFolders.length === 0
                    text: Tr.mediaFolders.noFoldersSelected
                    color: Theme.outline
                }
                Tile {
                    objectName: "settings_addFolder"
                    glyph: Icons.add
                    text: Tr.mediaFolders.addFolder
                    onClicked: folderDialog.open()
                }
                Tile {
                    objectName: "settings_fileExtensions"
                    glyph: Icons.fileExtensions
                    text: Tr.mediaFolders.fileExtensions
                    subtitle: page.model ? page.model.fileExtensions : ""
                    onClicked: page.model?.editFileExtensions()
                }
            }

            Section {
                objectName: "settings_section_history"
                title: Tr.home.history
                SwitchRow {
                    objectName: "settings_saveHistory"
                    glyph: Icons.tabHistory
                    text: Tr.settings.saveHistory
                    value: page.model ? page.model.saveHistory : false
                    onSwitched: value => page.model?.setSaveHistory(value)
                }
                Tile {
                    objectName: "settings_historyDepth"
                    glyph: Icons.historyDepth
                    text: Tr.settings.historyDepth
                    subtitle: page.model ? String(page.model.historyDepth) : ""
                    onClicked: page.model?.editHistoryDepth()
                }
                Tile {
                    objectName: "settings_clearHistory"
                    readonly property bool empty: !page.model || page.model.historyEmpty
                    glyph: Icons.clearHistory
                    text: Tr.settings.clearNow
                    titleColor: empty ? Theme.outline : Theme.error
                    // With nothing to clear it does nothing, and says so to screen readers.
                    enabled: !empty
                    onClicked: page.model?.clearHistory()
                }
            }

            Section {
                objectName: "settings_section_network"
                title: Tr.settings.sectionNetwork
                Tile {
                    objectName: "settings_deviceName"
                    glyph: Icons.deviceName
                    text: Tr.settings.deviceName
                    subtitle: page.model ? page.model.deviceName : ""
                    onClicked: page.model?.editDeviceName()
                }
                Tile {
                    objectName: "settings_portAndDiscovery"
                    glyph: Icons.network
                    text: Tr.settings.portAndDiscovery
                    subtitle: page.model ? String(page.model.port) : ""
                    onClicked: page.model?.openNetworkSettings()
                }
                SwitchRow {
                    objectName: "settings_hideUnpaired"
                    glyph: Icons.hideUnpaired
                    text: Tr.settings.hideUnpairedDevices
                    value: page.model ? page.model.hideUnpaired : false
                    onSwitched: value => page.model?.setHideUnpaired(value)
                }
                SwitchRow {
                    objectName: "settings_blockPairing"
                    glyph: Icons.blockPairing
                    text: Tr.settings.blockPairingRequests
                    value: page.model ? page.model.blockUnpaired : false
                    onSwitched: value => page.model?.setBlockUnpaired(value)
                }
                Tile {
                    objectName: "settings_networkLog"
                    enabled: page.model ? page.model.canOpenDiagnostics : false
                    glyph: Icons.networkLog
                    text: Tr.settings.networkLogInfo
                    onClicked: page.model?.openDiagnostics()
                }
            }

            Section {
                objectName: "settings_section_colors"
                title: Tr.settings.sectionColorsUi
                Tile {
                    objectName: "settings_language"
                    glyph: Icons.language
                    text: Tr.settings.language
                    subtitle: page.model ? page.model.languageName : ""
                    onClicked: page.model?.openLanguage()
                }
                Tile {
                    id: themeTile
                    objectName: "settings_themeMode"
                    glyph: page.themeGlyphs[page.themeIndex]
                    text: Tr.appearance.theme
                    subtitle: page.themeLabels[page.themeIndex]
                    // A tap beside the buttons takes the next mode: light, system, dark, light.
                    onClicked: page.model?.selectThemeMode(page.themeModes[(page.themeIndex + 1) % 3])
                    Repeater {
                        model: 3
                        delegate: IconChoice {
                            id: themeButton
                            required property int index
                            objectName: "settings_theme_" + page.themeModes[themeButton.index]
                            glyph: page.themeGlyphs[themeButton.index]
                            text: page.themeLabels[themeButton.index]
                            selected: page.themeIndex === themeButton.index
                            onChosen: page.model?.selectThemeMode(page.themeModes[themeButton.index])
                        }
                    }
                }
                Tile {
                    objectName: "settings_accentColor"
                    enabled: page.model ? page.model.canOpenAccentColor : false
                    glyph: Icons.accentColor
                    text: Tr.appearance.accentColor
                    subtitle: page.model ? page.model.accentLabel : ""
                    onClicked: page.model?.openAccentColor()
                    Rectangle {
                        objectName: "settings_accentSwatch"
                        Layout.preferredWidth: Theme.iconSize
                        Layout.preferredHeight: Theme.iconSize
                        radius: width / 2
                        color: page.model ? page.model.accentColor : Theme.primary
                        border.color: Theme.outline
                    }
                }
            }

            Section {
                objectName: "settings_section_application"
                title: Tr.settings.sectionApplication
                SwitchRow {
                    objectName: "settings_autostart"
                    glyph: Icons.autostart
                    text: Tr.settings.autostart
                    value: page.model ? page.model.autostart : false
                    onSwitched: value => page.model?.toggleAutostart(value)
                }
                SwitchRow {
                    objectName: "settings_closeToTray"
                    glyph: Icons.runInBackground
                    text: Tr.settings.keepRunningInBackground
                    value: page.model ? page.model.closeToTray : false
                    onSwitched: value => page.model?.setCloseToTray(value)
                }
                Tile {
                    objectName: "settings_showWelcomeAgain"
                    glyph: Icons.welcomeAgain
                    text: Tr.settings.showWelcomeAgain
                    onClicked: page.model?.showWelcomeAgain()
                }
                Tile {
                    objectName: "settings_sendFeedback"
                    glyph: Icons.feedback
                    text: Tr.about.sendFeedback
                    onClicked: page.model?.sendFeedback()
                }
                Tile {
                    objectName: "settings_homepage"
                    glyph: Icons.homepage
                    text: Tr.about.homepage
                    onClicked: page.model?.openHomepage()
                }
            }
        }
    }
}
