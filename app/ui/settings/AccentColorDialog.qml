pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import QtQuick.Shapes
import Couchwave.I18n
import Couchwave.Ui

// "Accent color": swatches of the Material palette, a hue and saturation wheel with a
// brightness slider, and the colour's code. Every pick is stored at once, so the window
// recolours while the user chooses; Escape and a tap beside the dialog count as "Cancel".
AppDialog {
    id: dialog
    objectName: "accentColorDialog"

    required property AccentColorModel model

    // The Material primaries with their shades 50 to 900, then black and white with theirs.
    readonly property var families: {
        const list = [];
        for (let family = Material.Red; family <= Material.BlueGrey; ++family) {
            const shades = [];
            for (let shade = Material.Shade50; shade <= Material.Shade900; ++shade)
                shades.push(Material.color(family, shade));
            list.push({ main: Material.color(family, Material.Shade500), shades: shades });
        }
        list.push({ main: "#000000", shades: ["#000000", "#0d0d0d", "#1a1a1a", "#262626", "#333333"] });
        list.push({ main: "#ffffff", shades: ["#ffffff", "#fafafa", "#f5f5f5", "#f0f0f0", "#ebebeb"] });
        return list;
    }
    // The family whose shades are shown: the one holding the colour, or the last one tapped.
    property int tappedFamily: 0
    readonly property int family: {
        const holding = familyOf(model.color);
        return holding >= 0 ? holding : tappedFamily;
    }

    function familyOf(shown: color): int {
        for (let i = 0; i < families.length; ++i) {
            if (Qt.colorEqual(families[i].main, shown))
                return i;
            for (let j = 0; j < families[i].shades.length; ++j) {
                if (Qt.colorEqual(families[i].shades[j], shown))
                    return i;
            }
        }
        return -1;
    }

    title: Tr.appearance.accentColor
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    width: Theme.colorPickerWidth + leftPadding + rightPadding

    // A colour to tap; its code is its name in every language.
    component Swatch: AbstractButton {
        id: swatch
        required property color swatchColor
        required property color shownColor
        property real size: Theme.colorSwatchSize
        readonly property bool selected: Qt.colorEqual(swatchColor, shownColor)

        objectName: "swatch_" + text
        implicitWidth: size
        implicitHeight: size
        focusPolicy: Qt.StrongFocus
        background: Rectangle {
            radius: width / 2
            color: swatch.swatchColor
            border.width: swatch.selected ? Theme.focusRingWidth * 2 : 1
            border.color: swatch.selected ? Theme.onSurface : Theme.outline
        }
        contentItem: Item {}
        Accessible.role: Accessible.Button
        Accessible.name: text
        Accessible.onPressAction: swatch.clicked()
        Keys.onReturnPressed: swatch.clicked()
        Keys.onEnterPressed: swatch.clicked()
        FocusRing {
            anchors.margins: -Theme.focusRingWidth
            shown: swatch.visualFocus
            ringRadius: width / 2
        }
    }

    DialogScrollView {
        id: scroller
        anchors.fill: parent
        name: dialog.title
        LayoutMirroring.enabled: Tr.rightToLeft
        LayoutMirroring.childrenInherit: true
        implicitWidth: Theme.colorPickerWidth
        implicitHeight: body.implicitHeight

        ColumnLayout {
            id: body
            width: scroller.availableWidth
            spacing: Theme.spacingM

            TabBar {
                id: kinds
                objectName: "pickerKinds"
                Layout.fillWidth: true
                Material.background: "transparent"
                Repeater {
                    model: [Tr.appearance.palette, Tr.appearance.custom]
                    TabButton {
                        id: kind
                        required property string modelData
                        required property int index
                        objectName: index === 0 ? "paletteTab" : "customTab"
                        text: modelData
                        focusPolicy: Qt.StrongFocus
                        Accessible.name: text
                        // Emitting clicked() alone would not check the tab.
                        Accessible.onPressAction: kinds.setCurrentIndex(kind.index)
                    }
                }
            }

            StackLayout {
                id: pickers
                Layout.fillWidth: true
                // As tall as the picker shown, not the tallest.
                Layout.preferredHeight: pickers.children[kinds.currentIndex]?.implicitHeight ?? 0
                currentIndex: kinds.currentIndex

                ColumnLayout {
                    objectName: "palettePicker"
                    spacing: Theme.spacingM
                    Grid {
                        Layout.alignment: Qt.AlignHCenter
                        columns: 7
                        spacing: (Theme.colorPickerWidth - 7 * Theme.colorSwatchSize) / 6
                        Repeater {
                            model: dialog.families
                            Swatch {
                                required property var modelData
                                required property int index
                                swatchColor: modelData.main
                                shownColor: dialog.model.color
                                text: dialog.model.codeOf(swatchColor)
                                onClicked: {
                                    dialog.tappedFamily = index;
                                    dialog.model.pick(swatchColor);
                                }
                            }
                        }
                    }
                    Row {
                        objectName: "shades"
                        Layout.alignment: Qt.AlignHCenter
                        spacing: Theme.spacingXs
                        Repeater {
                            model: dialog.families[dialog.family].shades
                            Swatch {
                                required property color modelData
                                swatchColor: modelData
                                shownColor: dialog.model.color
                                text: dialog.model.codeOf(swatchColor)
                                size: Theme.colorShadeSize
                                onClicked: dialog.model.pick(swatchColor)
                            }
                        }
                    }
                }

                ColumnLayout {
                    objectName: "customPicker"
                    spacing: Theme.spacingM
                    Item {
                        id: wheel
                        objectName: "colorWheel"
                        Layout.alignment: Qt.AlignHCenter
                        implicitWidth: Theme.colorWheelSize
                        implicitHeight: Theme.colorWheelSize
                        readonly property real radius: width / 2
                        readonly property real brightness: dialog.model.valueOf(dialog.model.color)
                        readonly property point marker: dialog.model.wheelPointOf(dialog.model.color, radius)
                        activeFocusOnTab: true

                        function pickAt(x: real, y: real, done: bool) {
                            // At no brightness the wheel would pick black whatever the point.
                            const picked = dialog.model.wheelColorAt(x - wheel.radius, y - wheel.radius, wheel.radius,
                                Math.max(wheel.brightness, 0.05));
                            if (done)
                                dialog.model.release(picked);
                            else
                                dialog.model.drag(picked);
                        }
                        function nudge(dx: real, dy: real) {
                            pickAt(wheel.radius + wheel.marker.x + dx, wheel.radius + wheel.marker.y + dy, true);
                        }

                        Shape {
                            anchors.fill: parent
                            layer.enabled: true
                            layer.samples: 4
                            ShapePath {
                                strokeColor: "transparent"
                                fillGradient: ConicalGradient {
                                    centerX: wheel.radius
                                    centerY: wheel.radius
                                    GradientStop { position: 0 / 6; color: "#ff0000" }
                                    GradientStop { position: 1 / 6; color: "#ffff00" }
                                    GradientStop { position: 2 / 6; color: "#00ff00" }
                                    GradientStop { position: 3 / 6; color: "#00ffff" }
                                    GradientStop { position: 4 / 6; color: "#0000ff" }
                                    GradientStop { position: 5 / 6; color: "#ff00ff" }
                                    GradientStop { position: 6 / 6; color: "#ff0000" }
                                }
                                PathAngleArc {
                                    centerX: wheel.radius
                                    centerY: wheel.radius
                                    radiusX: wheel.radius
                                    radiusY: wheel.radius
                                    sweepAngle: 360
                                }
                            }
                            ShapePath {
                                strokeColor: "transparent"
                                fillGradient: RadialGradient {
                                    centerX: wheel.radius
                                    centerY: wheel.radius
                                    centerRadius: wheel.radius
                                    focalX: wheel.radius
                                    focalY: wheel.radius
                                    GradientStop { position: 0; color: "#ffffffff" }
                                    GradientStop { position: 1; color: "#00ffffff" }
                                }
                                PathAngleArc {
                                    centerX: wheel.radius
                                    centerY: wheel.radius
                                    radiusX: wheel.radius
                                    radiusY: wheel.radius
                                    sweepAngle: 360
                                }
                            }
                        }
                        // The brightness darkens the whole wheel.
                        Rectangle {
                            anchors.fill: parent
                            radius: width / 2
                            color: "black"
                            opacity: 1 - wheel.brightness
                        }
                        Rectangle {
                            objectName: "wheelMarker"
                            width: Theme.colorShadeSize
                            height: width
                            radius: width / 2
                            x: wheel.radius + wheel.marker.x - width / 2
                            y: wheel.radius + wheel.marker.y - height / 2
                            color: dialog.model.color
                            border.width: Theme.focusRingWidth
                            border.color: wheel.brightness > 0.5 ? "black" : "white"
                        }
                        MouseArea {
                            anchors.fill: parent
                            preventStealing: true
                            onPressed: (mouse) => wheel.pickAt(mouse.x, mouse.y, false)
                            onPositionChanged: (mouse) => wheel.pickAt(mouse.x, mouse.y, false)
                            onReleased: (mouse) => wheel.pickAt(mouse.x, mouse.y, true)
                        }
                        FocusRing {
                            anchors.margins: -Theme.focusRingWidth
                            shown: wheel.activeFocus
                            ringRadius: width / 2
                        }
                        Keys.onLeftPressed: wheel.nudge(-Theme.spacingS, 0)
                        Keys.onRightPressed: wheel.nudge(Theme.spacingS, 0)
                        Keys.onUpPressed: wheel.nudge(0, -Theme.spacingS)
                        Keys.onDownPressed: wheel.nudge(0, Theme.spacingS)
                        Accessible.role: Accessible.Graphic
                        Accessible.name: Tr.appearance.custom
                    }
                    Slider {
                        id: valueSlider
                        objectName: "brightnessSlider"
                        Layout.fillWidth: true
                        from: 0
                        to: 1
                        value: wheel.brightness
                        focusPolicy: Qt.StrongFocus
                        readonly property color picked: Qt.hsva(Math.max(0, dialog.model.color.hsvHue),
                            dialog.model.color.hsvSaturation, value, 1)
                        onMoved: dialog.model.drag(picked)
                        onPressedChanged: if (!pressed) dialog.model.release(picked)
                        Accessible.name: Tr.appearance.custom
                    }
                }
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: Theme.spacingS
                // A colour code reads left to right in every language.
                LayoutMirroring.enabled: false
                LayoutMirroring.childrenInherit: true
                Rectangle {
                    objectName: "shownColor"
                    implicitWidth: Theme.colorSwatchSize
                    implicitHeight: Theme.colorSwatchSize
                    radius: Theme.noticeRadius
                    color: dialog.model.color
                    border.width: 1
                    border.color: Theme.outline
                }
                PlainLabel {
                    text: "#"
                    color: Theme.onSurface
                }
                TextField {
                    id: code
                    objectName: "hexField"
                    Layout.fillWidth: true
                    text: dialog.model.hexCode
                    maximumLength: 7
                    font.family: "monospace"
                    inputMethodHints: Qt.ImhPreferUppercase | Qt.ImhNoPredictiveText
                    horizontalAlignment: Text.AlignLeft
                    onTextChanged: {
                        if (text.toUpperCase() !== dialog.model.hexCode)
                            dialog.model.pickHex(text);
                    }
                    Accessible.name: Tr.appearance.accentColor
                }
            }

            AppButton {
                id: dynamicButton
                objectName: "dynamicColorButton"
                Layout.fillWidth: true
                flat: true
                text: Tr.appearance.dynamicColor
                contentItem: RowLayout {
                    spacing: Theme.spacingS
                    IconGlyph {
                        glyph: dialog.model.dynamic ? Icons.checkBox : Icons.checkBoxBlank
                        color: Theme.primary
                    }
                    PlainLabel {
                        Layout.fillWidth: true
                        text: dynamicButton.text
                        font: dynamicButton.font
                        color: Theme.primary
                        elide: Text.ElideRight
                    }
                }
                Accessible.checkable: true
                Accessible.checked: dialog.model.dynamic
                onClicked: dialog.model.toggleDynamic()
            }
        }
    }

    footer: DialogButtonBox {
        LayoutMirroring.enabled: Tr.rightToLeft
        LayoutMirroring.childrenInherit: true
        AppButton {
            objectName: "cancelButton"
            text: Tr.common.cancel
            flat: true
            onClicked: dialog.answer(false)
        }
        AppButton {
            objectName: "okButton"
            text: Tr.common.ok
            filled: true
            focus: true
            onClicked: dialog.answer(true)
        }
    }
}
