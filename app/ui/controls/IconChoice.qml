import QtQuick
import QtQuick.Controls
import Couchwave.Ui

// One of several choices drawn as an icon in a circle, its `text` the tooltip and the
// accessible name: a radio button to screen readers, checked while `selected`, from its
// first frame. A press, Return, Space or a screen reader's Toggle or Press asks for it through
// `chosen`; what is checked follows `selected` alone.
RadioButton {
    id: choice

    property string glyph
    property bool selected: false

    signal chosen()

    function choose() {
        // A click turns `checked` over by itself: it follows `selected` again.
        choice.checked = Qt.binding(() => choice.selected);
        if (choice.enabled)
            choice.chosen();
    }

    autoExclusive: false
    checked: selected
    focusPolicy: Qt.StrongFocus
    padding: Theme.spacingS
    indicator: null
    onClicked: choice.choose()

    Accessible.name: text
    Accessible.onToggleAction: choice.choose()
    Accessible.onPressAction: choice.choose()
    Keys.onReturnPressed: choice.choose()
    Keys.onEnterPressed: choice.choose()

    contentItem: IconGlyph {
        glyph: choice.glyph
        color: choice.selected ? Theme.onPrimaryContainer : Theme.onSurface
        opacity: choice.enabled ? 1 : Theme.disabledOpacity
    }
    background: Rectangle {
        implicitWidth: Theme.buttonMinHeight
        implicitHeight: Theme.buttonMinHeight
        radius: width / 2
        color: choice.selected ? Theme.primaryContainer : "transparent"
    }

    AppToolTip {
        text: choice.text
        visible: choice.hovered || choice.visualFocus
    }

    FocusRing {
        shown: choice.visualFocus
        ringRadius: width / 2
    }
}
