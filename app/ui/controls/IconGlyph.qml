import QtQuick
import Couchwave.Ui

// One icon of the icon font (`Icons.<name>`), drawn like text in its colour.
Text {
    property string glyph
    property real size: Theme.iconSize

    text: glyph
    textFormat: Text.PlainText
    font.family: Icons.family
    font.pixelSize: size
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    // An icon says nothing of its own: the control it sits in carries the name.
    Accessible.ignored: true
}
