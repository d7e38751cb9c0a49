import QtQuick
import QtQuick.Layouts
import Couchwave.Ui

// One step of the onboarding: its icon in a tinted square, its title and its text.
Item {
    id: card
    property string glyph
    property string title
    property string body
    property bool current: false

    implicitHeight: column.implicitHeight + 2 * Theme.spacingL

    Rectangle {
        anchors.fill: parent
        anchors.margins: Theme.spacingS
        radius: Theme.sheetRadius
        color: Theme.surfaceVariant
        opacity: card.current ? 1 : 0.6
    }
    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.margins: Theme.spacingXl
        spacing: Theme.spacingM
        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: Theme.actionButtonSize
            implicitHeight: Theme.actionButtonSize
            radius: Theme.spacingM
            color: Theme.primaryContainer
            IconGlyph {
                anchors.centerIn: parent
                glyph: card.glyph
                color: Theme.onPrimaryContainer
            }
        }
        PlainLabel {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: card.title
            font.pixelSize: Theme.fontTitleSmall
            font.weight: Font.Medium
            color: Theme.onSurface
        }
        PlainLabel {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            lineHeight: 1.3
            text: card.body
            color: Theme.onSurface
        }
    }
}
