import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Couchwave.Ui

// A button that shows only its icon. Its `text` is the action's name: the tooltip, the
// accessible name and the translation are that one text.
ToolButton {
    id: button

    property string glyph
    property color contentColor: Theme.onSurface
    // Mirrors a glyph that points a way (back), for right-to-left text.
    property bool flipped: false

    focusPolicy: Qt.StrongFocus
    display: AbstractButton.IconOnly
    Material.foreground: contentColor

    contentItem: IconGlyph {
        glyph: button.glyph
        color: button.contentColor
        opacity: button.enabled ? 1 : Theme.disabledOpacity
        transform: Scale {
            origin.x: button.contentItem ? button.contentItem.width / 2 : 0
            xScale: button.flipped ? -1 : 1
        }
    }

    // A press ends the hint: what it opens (a dialog, a page, a sheet stepping aside) can
    // keep the button hovered after the pointer has gone. The next hover shows it again.
    property bool hintDismissed: false
    onPressed: hintDismissed = true
    onHoveredChanged: hintDismissed = false

    AppToolTip {
        text: button.text
        visible: button.text !== "" && ((button.hovered && !button.hintDismissed) || button.visualFocus)
    }

    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.onPressAction: button.clicked()
    Keys.onReturnPressed: button.clicked()
    Keys.onEnterPressed: button.clicked()

    FocusRing {
        shown: button.visualFocus
        ringRadius: width / 2
    }
}
