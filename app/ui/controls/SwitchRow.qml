import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Controls.Material.impl
import QtQuick.Layouts
import Couchwave.Ui

// A row whose toggle shows a value that its owner keeps: a tap anywhere on it, Return, Space
// or a screen reader's Toggle or Press asks for the other value through `switched`, and the
// toggle follows `value` again, so a change the owner does not make leaves it as it was.
// Screen readers hear a check box that is checked while `value` is on, whatever it draws (a
// Controls switch reads as one too).
CheckDelegate {
    id: row

    enum Indicator {
        // A switch at the row's end, after its glyph, title and subtitle.
        EndSwitch,
        // A switch before the title, as the Controls' own switch draws it.
        LeadingSwitch,
        // A check box before the title, as the Controls' own check box draws it.
        LeadingCheckBox
    }

    property int indicatorKind: SwitchRow.EndSwitch
    property bool value
    property string glyph
    property string subtitle
    property color titleColor: Theme.onSurface

    readonly property bool leading: indicatorKind !== SwitchRow.EndSwitch
    // Where a leading switch's handle stands, as a Controls switch tells its indicator.
    readonly property real visualPosition: checked !== mirrored ? 1 : 0

    // The user asks for the other value.
    signal switched(bool value)

    function flip() {
        if (!row.enabled)
            return;
        const wanted = !row.value;
        // A click has already turned `checked` over: it follows the value again.
        row.checked = Qt.binding(() => row.value);
        row.switched(wanted);
    }

    Layout.fillWidth: true
    focusPolicy: Qt.StrongFocus
    checked: value
    // A leading indicator takes the measures of the Controls' own check box and switch.
    padding: leading ? Theme.spacingS : Theme.spacingL
    verticalPadding: indicatorKind === SwitchRow.LeadingCheckBox ? Theme.checkBoxVerticalPadding : Theme.spacingS
    spacing: leading ? Theme.spacingS : Theme.spacingL
    Accessible.name: text
    Accessible.description: subtitle
    Accessible.onToggleAction: row.flip()
    Accessible.onPressAction: row.flip()
    Keys.onReturnPressed: row.flip()
    Keys.onEnterPressed: row.flip()
    onClicked: row.flip()

    indicator: indicatorKind === SwitchRow.LeadingCheckBox ? leadingCheckBox
        : indicatorKind === SwitchRow.LeadingSwitch ? leadingSwitch : null

    // The leading marks are the Controls' own, with their ripples; the row takes one of them.
    readonly property Item leadingCheckBox: CheckIndicator {
        x: row.mirrored ? row.width - width - row.rightPadding : row.leftPadding
        y: row.topPadding + (row.availableHeight - height) / 2
        control: row
        Ripple {
            x: (parent.width - width) / 2
            y: (parent.height - height) / 2
            width: 28
            height: 28
            z: -1
            anchor: row
            pressed: row.pressed
            active: enabled && (row.down || row.visualFocus || row.hovered)
            color: row.checked ? row.Material.highlightedRippleColor : row.Material.rippleColor
        }
    }
    readonly property Item leadingSwitch: SwitchIndicator {
        x: row.mirrored ? row.width - width - row.rightPadding : row.leftPadding
        y: row.topPadding + (row.availableHeight - height) / 2
        control: row
        Ripple {
            x: parent.handle.x + parent.handle.width / 2 - width / 2
            y: parent.handle.y + parent.handle.height / 2 - height / 2
            width: 28
            height: 28
            anchor: row
            pressed: row.pressed
            active: enabled && (row.down || row.visualFocus || row.hovered)
            color: row.checked ? row.Material.highlightedRippleColor : row.Material.rippleColor
        }
    }

    // A row with a leading indicator stays as bare as the Controls' own check box and switch.
    background: Rectangle {
        implicitHeight: row.Material.delegateHeight
        visible: !row.leading
        color: row.highlighted ? row.Material.listHighlightColor : "transparent"
        Ripple {
            width: parent.width
            height: parent.height
            clip: visible
            pressed: row.pressed
            anchor: row
            active: enabled && (row.down || row.visualFocus || row.hovered)
            color: row.Material.rippleColor
        }
    }

    contentItem: RowLayout {
        spacing: Theme.spacingL
        IconGlyph {
            visible: row.glyph !== ""
            glyph: row.glyph
            color: row.titleColor
            opacity: row.enabled ? 1 : Theme.disabledOpacity
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 0
            PlainLabel {
                readonly property real indicatorSpace: row.leading ? row.indicator.width + row.spacing : 0
                Layout.fillWidth: true
                leftPadding: row.mirrored ? 0 : indicatorSpace
                rightPadding: row.mirrored ? indicatorSpace : 0
                text: row.text
                horizontalAlignment: Text.AlignLeft
                color: row.titleColor
                opacity: row.enabled ? 1 : Theme.disabledOpacity
                // Long titles (Greek, Finnish, a narrow window) wrap whole instead of being cut.
                wrapMode: Text.Wrap
                font.pixelSize: Theme.fontBody
            }
            PlainLabel {
                Layout.fillWidth: true
                visible: row.subtitle !== ""
                text: row.subtitle
                horizontalAlignment: Text.AlignLeft
                color: Theme.outline
                wrapMode: Text.Wrap
                elide: Text.ElideRight
                maximumLineCount: 3
                font.pixelSize: Theme.fontLabel
            }
        }
        Switch {
            visible: row.indicatorKind === SwitchRow.EndSwitch
            checked: row.value
            enabled: row.enabled
            focusPolicy: Qt.NoFocus
            // The row is what screen readers hear and press.
            Accessible.ignored: true
            onToggled: {
                checked = Qt.binding(() => row.value);
                row.flip();
            }
        }
    }

    FocusRing {
        anchors.margins: row.leading ? 0 : Theme.focusRingMargin
        shown: row.visualFocus
    }
}
