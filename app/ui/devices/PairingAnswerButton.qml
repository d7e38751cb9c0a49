import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Couchwave.Ui

// A large filled button with an icon above its word: the pairing page's two answers.
Button {
    id: button

    property string glyph
    property real glyphSize: Theme.iconSize
    property color fill
    property color content

    focusPolicy: Qt.StrongFocus
    font.pixelSize: Theme.fontTitle
    // The fill takes the button's whole size; Material's insets and padding would leave the
    // compact size too short for the icon and the word.
    topInset: 0
    bottomInset: 0
    verticalPadding: Theme.spacingXs

    background: Rectangle {
        radius: Theme.spacingL
        color: button.fill
        opacity: button.enabled ? 1 : Theme.disabledFillOpacity
    }
    contentItem: ColumnLayout {
        spacing: Theme.spacingXs
        IconGlyph {
            Layout.alignment: Qt.AlignHCenter
            glyph: button.glyph
            size: button.glyphSize
            color: button.content
        }
        PlainLabel {
            Layout.alignment: Qt.AlignHCenter
            text: button.text
            font: button.font
            color: button.content
        }
    }

    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.onPressAction: button.clicked()
    Keys.onReturnPressed: button.clicked()
    Keys.onEnterPressed: button.clicked()

    FocusRing {
        anchors.margins: -Theme.focusRingWidth * 2
        shown: button.visualFocus
    }
}
