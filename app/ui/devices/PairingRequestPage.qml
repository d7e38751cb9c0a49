import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Couchwave.I18n
import Couchwave.Ui

// The asked device's page for a pairing request: the requester, "Advanced" (the grants it
// will get), Approve and Decline.
// Leaving it any other way (back, Escape, the window going) declines.
Page {
    id: page
    objectName: "pairingRequestPage"

    required property PairingRequestModel model

    readonly property bool compact: height - Theme.topBarHeight < Theme.pairingCompactHeight
    readonly property real buttonWidth: compact ? Theme.pairingButtonWidthCompact : Theme.pairingButtonWidth
    readonly property real buttonHeight: compact ? Theme.pairingButtonHeightCompact : Theme.pairingButtonHeight
    readonly property real buttonIcon: compact ? Theme.pairingButtonIconCompact : Theme.pairingButtonIcon
    readonly property RootApp rootWindow: ApplicationWindow.window as RootApp
    // A notice at the bottom of the window stands over the page: Decline keeps above it.
    readonly property real noticeRoom: rootWindow ? rootWindow.noticeBottomRoom : 0

    focus: true
    background: PageBackdrop {}
    Keys.onEscapePressed: Navigator.cancel(page)

    header: ToolBar {
        Material.background: "transparent"
        Material.elevation: 0
        RowLayout {
            anchors.fill: parent
            IconButton {
                objectName: "backButton"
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
        contentHeight: column.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        ColumnLayout {
            id: column
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(page.width - 2 * Theme.spacingL, Theme.contentMaxWidth)
            height: Math.max(implicitHeight, scroller.height)
            spacing: Theme.spacingS

            PlainLabel {
                objectName: "pairingHeading"
                Layout.fillWidth: true
                Layout.topMargin: Theme.spacingL
                text: Tr.pairing.pairWithThisDevice
                font.pixelSize: Theme.fontHeadline
                font.weight: Font.Medium
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                color: Theme.onSurface
            }
            Item { Layout.fillHeight: true }
            IconGlyph {
                Layout.alignment: Qt.AlignHCenter
                glyph: Icons.deviceType(page.model.deviceType)
                size: page.compact ? Theme.pairingIconCompact : Theme.pairingIcon
                color: Theme.onSurface
            }
            PlainLabel {
                objectName: "pairingName"
                Layout.fillWidth: true
                text: page.model.name
                font.pixelSize: Theme.fontTitle
                horizontalAlignment: Text.AlignHCenter
                // A name of any length takes a few lines at most, so Approve and Decline stay
                // in the window; the whole name is the label's description.
                wrapMode: Text.Wrap
                maximumLineCount: page.compact ? 2 : 3
                elide: Text.ElideRight
                Accessible.description: page.model.name
                color: Theme.onSurface
            }
            PlainLabel {
                objectName: "pairingAddress"
                Layout.fillWidth: true
                text: page.model.address
                font.pixelSize: Theme.fontBody
                horizontalAlignment: Text.AlignHCenter
                color: Theme.onSurface
            }
            Item { Layout.fillHeight: true }
            AppButton {
                id: advancedButton
                objectName: "advancedButton"
                Layout.alignment: Qt.AlignHCenter
                text: Tr.settings.advanced
                flat: true
                enabled: !page.model.busy
                // The focus comes back here when the editor closes, however it was pressed.
                onClicked: {
                    advancedButton.forceActiveFocus();
                    page.model.editPermissions();
                }
                contentItem: RowLayout {
                    spacing: Theme.spacingS
                    opacity: advancedButton.enabled ? 1 : Theme.disabledOpacity
                    IconGlyph {
                        glyph: Icons.settings
                        size: Theme.iconSizeSmall
                        color: advancedButton.contentColor
                    }
                    PlainLabel {
                        text: advancedButton.text
                        font: advancedButton.font
                        color: advancedButton.contentColor
                    }
                }
            }
            PairingAnswerButton {
                objectName: "approveButton"
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: page.buttonWidth
                Layout.preferredHeight: page.buttonHeight
                glyph: Icons.approve
                glyphSize: page.buttonIcon
                text: Tr.pairing.approve
                fill: Theme.approve
                content: Theme.onApprove
                enabled: !page.model.busy
                focus: true
                onClicked: page.model.approve()
            }
            PairingAnswerButton {
                objectName: "declineButton"
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: page.buttonWidth
                Layout.preferredHeight: page.buttonHeight
                Layout.bottomMargin: Math.max(Theme.spacingXl, page.noticeRoom)
                glyph: Icons.close
                glyphSize: page.buttonIcon
                text: Tr.pairing.decline
                fill: Theme.error
                content: Theme.onError
                enabled: !page.model.busy
                onClicked: page.model.decline()
            }
        }
    }
}
