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
    // Why the button is disabled: screen readers hear it as the description, and the hint
    // shows it under the name.
    property string reason
    // The hint shows over the button itself, for buttons that stand close together: above
    // it, it would cover the one in the row above.
    property bool hintOverButton: false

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
        id: hint
        text: !button.enabled && button.reason !== "" ? button.text + "\n" + button.reason : button.text
        visible: button.text !== "" && ((button.hovered && !button.hintDismissed) || button.visualFocus)
        Binding on y {
            when: button.hintOverButton
            value: (button.height - hint.height) / 2
            restoreMode: Binding.RestoreBindingOrValue
        }
    }

    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.description: enabled ? "" : reason
    Accessible.onPressAction: button.clicked()
    Keys.onReturnPressed: button.clicked()
    Keys.onEnterPressed: button.clicked()

    FocusRing {
        shown: button.visualFocus
        ringRadius: width / 2
    }
}
