import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Couchwave.I18n
import Couchwave.Ui

// The application's icon, name and version, the maker's links and the licences: the last
// home tab (embedded) or a page of its own with a back button (standalone).
Page {
    id: page
    objectName: standalone ? "aboutPageStandalone" : "aboutPage"

    property AboutModel model: null
    readonly property string version: model ? model.version : ""
    property bool standalone: false

    focus: true
    background: Item {
        PageBackdrop {
            anchors.fill: parent
            visible: page.standalone
        }
    }
    header: ToolBar {
        visible: page.standalone
        height: visible ? Theme.topBarHeight : 0
        Material.background: "transparent"
        Material.elevation: 0
        RowLayout {
            anchors.fill: parent
            IconButton {
                // Only the pushed page's: the tab's stays hidden.
                objectName: page.standalone ? "backButton" : ""
                focus: true
                glyph: Icons.back
                flipped: Tr.rightToLeft
                text: Tr.common.back
                onClicked: Navigator.cancel(page)
            }
            Item { Layout.fillWidth: true }
        }
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight + (page.standalone ? 0 : Theme.spacingL) + Theme.spacingL
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        ColumnLayout {
            id: column
            objectName: "aboutContent"
            y: page.standalone ? 0 : Theme.spacingL
            x: (scroller.width - width) / 2
            width: Math.min(Theme.contentMaxWidth, Math.max(0, scroller.width - 2 * Theme.spacingL))
            spacing: 0

            Image {
                objectName: "appIcon"
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: Theme.appIconSize
                Layout.preferredHeight: Theme.appIconSize
                source: AppIcon.source(Screen.devicePixelRatio)
                sourceSize.width: Theme.appIconSize * Screen.devicePixelRatio
                sourceSize.height: Theme.appIconSize * Screen.devicePixelRatio
                fillMode: Image.PreserveAspectFit
                Accessible.ignored: true
            }
            PlainLabel {
                Layout.topMargin: Theme.spacingL
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: "Couchwave"
                font.pixelSize: Theme.fontHeadline
                font.weight: Font.Medium
                color: Theme.onSurface
            }
            Item {
                Layout.topMargin: Theme.spacingL
                Layout.fillWidth: true
                implicitHeight: Math.max(versionLabel.implicitHeight, versionBusy.implicitHeight)
                PlainLabel {
                    id: versionLabel
                    objectName: "versionLabel"
                    anchors.centerIn: parent
                    visible: page.version !== ""
                    text: Tr.about.version(page.version)
                    color: Theme.onSurface
                }
                BusyIndicator {
                    id: versionBusy
                    objectName: "versionBusy"
                    anchors.centerIn: parent
                    visible: page.version === ""
                    running: visible
                }
            }
            AppButton {
                objectName: "websiteButton"
                Layout.topMargin: Theme.spacingS
                Layout.alignment: Qt.AlignHCenter
                text: page.model ? page.model.websiteLabel : ""
                onClicked: page.model?.openWebsite()
            }
            PlainLabel {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                lineHeight: 1.45
                text: Tr.about.summary
                color: Theme.onSurface
            }
            PlainLabel {
                Layout.topMargin: Theme.spacingS
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: Tr.about.supportedPlatforms
                color: Theme.onSurface
            }
            // One centred row, as wide as its buttons; a narrow page wraps it.
            Flow {
                readonly property real rowWidth: licensesButton.implicitWidth + termsButton.implicitWidth
                    + privacyButton.implicitWidth + 2 * spacing
                Layout.topMargin: Theme.spacingS
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: Math.min(rowWidth, column.width)
                spacing: Theme.spacingS
                AppButton {
                    id: licensesButton
                    objectName: "licensesButton"
                    text: Tr.about.licenses
                    onClicked: page.model?.openLicenses()
                }
                AppButton {
                    id: termsButton
                    objectName: "termsButton"
                    text: Tr.about.termsOfUse
                    onClicked: page.model?.openTermsOfUse()
                }
                AppButton {
                    id: privacyButton
                    objectName: "privacyButton"
                    text: Tr.about.privacyPolicy
                    onClicked: page.model?.openPrivacyPolicy()
                }
            }
        }
    }
}
