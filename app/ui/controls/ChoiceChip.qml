import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Couchwave.Ui

// One of several choices drawn as a chip: a radio button to screen readers, checked while
// `selected`, from its first frame. A press, Return, Space or a screen reader's Toggle or Press
// asks for it through `chosen`; what is checked follows `selected` alone.
RadioButton {
    id: chip

    property string glyph
    property bool selected: false
    property real chipHeight: Theme.chipHeight
    property real chipRadius: Theme.chipRadius
    // A chosen chip drops its outline, as a filled chip does.
    property bool outlineWhenSelected: false

    signal chosen()

    function choose() {
        // A click turns `checked` over by itself: it follows `selected` again.
        chip.checked = Qt.binding(() => chip.selected);
        if (chip.enabled)
            chip.chosen();
    }

    autoExclusive: false
    checked: selected
    focusPolicy: Qt.StrongFocus
    padding: 0
    leftPadding: Theme.spacingM
    rightPadding: Theme.spacingM
    topInset: 0
    bottomInset: 0
    font.pixelSize: Theme.fontBody
    indicator: null
    onClicked: chip.choose()

    Accessible.name: text
    Accessible.onToggleAction: chip.choose()
    Accessible.onPressAction: chip.choose()
    Keys.onReturnPressed: chip.choose()
    Keys.onEnterPressed: chip.choose()

    background: Rectangle {
        implicitHeight: chip.chipHeight
        radius: chip.chipRadius
        color: chip.selected ? Theme.primaryContainer : "transparent"
        border.width: chip.selected && !chip.outlineWhenSelected ? 0 : 1
        border.color: Theme.outline
    }
    contentItem: RowLayout {
        spacing: Theme.spacingXs
        IconGlyph {
            visible: chip.glyph !== ""
            glyph: chip.glyph
            size: Theme.iconSizeSmall
            color: chip.selected ? Theme.onPrimaryContainer : Theme.onSurface
        }
        PlainLabel {
            text: chip.text
            font: chip.font
            color: chip.selected ? Theme.onPrimaryContainer : Theme.onSurface
        }
    }

    FocusRing {
        anchors.margins: -Theme.focusRingMargin
        shown: chip.visualFocus
    }
}
