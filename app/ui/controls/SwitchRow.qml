import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Couchwave.Ui

// A row with a switch at its end: a tap anywhere on it, Return, Space or a screen reader's
// Toggle or Press turns it over. Screen readers hear it as a check box that is checked while
// `value` is on; the row shows `value`, so a change that could not be stored leaves it as it was.
CheckDelegate {
    id: row

    property bool value
    property string glyph
    property string subtitle
    property color titleColor: Theme.onSurface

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
    indicator: null
    Accessible.name: text
    Accessible.description: subtitle
    Accessible.onToggleAction: row.flip()
    Accessible.onPressAction: row.flip()
    Keys.onReturnPressed: row.flip()
    Keys.onEnterPressed: row.flip()
    onClicked: row.flip()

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
                Layout.fillWidth: true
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
        anchors.margins: Theme.focusRingMargin
        shown: row.visualFocus
    }
}
