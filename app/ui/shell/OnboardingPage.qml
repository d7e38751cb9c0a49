pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Couchwave.I18n
import Couchwave.Ui

// The three-step introduction: the language, the heading, a pager of three cards (swiped,
// wheeled or moved by "Next"), the step dots and the button that finishes it.
Page {
    id: page
    objectName: "onboardingPage"

    required property OnboardingModel model

    readonly property var titles: [Tr.welcome.controlTitle, Tr.welcome.pairingTitle, Tr.welcome.historyTitle]
    readonly property var bodies: [Tr.welcome.controlDescription, Tr.welcome.pairingDescription, Tr.welcome.historyDescription]
    readonly property var glyphs: [Icons.tabMedia, Icons.tabDevices, Icons.tabHistory]
    readonly property real columnWidth: Math.min(width, Theme.contentMaxWidth)
    readonly property real cardWidth: columnWidth * 0.88
    // The card shown, as a fraction of steps: driven by moves and drags.
    property real position: 0
    readonly property int moveDuration: 700
    readonly property var moveCurve: [0.4, 0.0, 0.2, 1.0, 1.0, 1.0]

    focus: true
    background: PageBackdrop {}

    Component.onCompleted: page.model.pagerAttached = true
    Component.onDestruction: page.model.pagerAttached = false

    Connections {
        target: page.model
        function onStepAnimationRequested(target: int, alsoScroll: bool) {
            positionAnimation.to = target;
            scrollAnimation.to = 0;
            scrollAnimation.enabled = alsoScroll && scroller.contentY >= 1;
            move.restart();
        }
    }

    ParallelAnimation {
        id: move
        NumberAnimation {
            id: positionAnimation
            target: page
            property: "position"
            duration: page.moveDuration
            easing.type: Easing.BezierSpline
            easing.bezierCurve: page.moveCurve
        }
        NumberAnimation {
            id: scrollAnimation
            property bool enabled: false
            target: enabled ? scroller : null
            property: "contentY"
            duration: page.moveDuration
            easing.type: Easing.BezierSpline
            easing.bezierCurve: page.moveCurve
        }
        onFinished: page.model.stepAnimationDone()
    }

    Flickable {
        id: scroller
        objectName: "onboardingScroller"
        anchors.fill: parent
        anchors.bottomMargin: bottomStrip.height
        contentWidth: width
        contentHeight: Math.max(height, topBar.height + section.implicitHeight)
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        RowLayout {
            id: topBar
            width: scroller.width
            height: Theme.topBarHeight
            anchors.leftMargin: Theme.spacingL
            ComboBox {
                id: language
                objectName: "languageChoice"
                Layout.leftMargin: Theme.spacingL
                visible: page.model.languageNames.length > 0
                model: page.model.languageNames
                currentIndex: page.model.languageIndex
                Accessible.name: Tr.settings.language
                // As wide as its longest language, so its menu shows every name whole.
                implicitContentWidthPolicy: ComboBox.WidestText
                onActivated: index => page.model.selectLanguage(index)
            }
            Item { Layout.fillWidth: true }
            IconButton {
                objectName: "closeButton"
                Layout.rightMargin: Theme.spacingS
                glyph: Icons.close
                text: Tr.common.close
                enabled: !page.model.finishing
                onClicked: page.model.finish()
            }
        }

        ColumnLayout {
            id: section
            y: topBar.height
            width: scroller.width
            height: Math.max(implicitHeight, scroller.height - topBar.height)
            spacing: Theme.spacingXl

            Item { Layout.fillHeight: true }
            PlainLabel {
                objectName: "onboardingHeading"
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: page.columnWidth - 2 * Theme.spacingL
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: Tr.about.tagline
                font.pixelSize: Theme.fontHeadline
                font.bold: true
                color: Theme.onSurface
            }
            PlainLabel {
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: page.columnWidth - 2 * Theme.spacingL
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: Tr.about.description
                color: Theme.onSurface
            }

            Item {
                id: pager
                objectName: "stepPager"
                Layout.fillWidth: true
                Layout.preferredHeight: Math.ceil(Math.max(card0.implicitHeight, card1.implicitHeight, card2.implicitHeight))
                clip: true
                readonly property real centreOffset: (width - page.cardWidth) / 2

                HoverHandler { id: pagerHover }
                DragHandler {
                    id: drag
                    target: null
                    xAxis.enabled: true
                    yAxis.enabled: false
                    property real startPosition: 0
                    onActiveChanged: {
                        if (active) {
                            startPosition = page.position;
                            return;
                        }
                        // A drag of a fifth of a card moves one step; less springs back.
                        const moved = (Tr.rightToLeft ? 1 : -1) * translation.x / page.cardWidth;
                        const target = Math.round(Math.max(-1, Math.min(1, moved * 2.5)));
                        if (!page.model.goToStep(page.model.step + target)) {
                            positionAnimation.to = page.model.step;
                            scrollAnimation.enabled = false;
                            move.restart();
                        }
                    }
                    onTranslationChanged: {
                        if (active && !page.model.animating)
                            page.position = startPosition + (Tr.rightToLeft ? 1 : -1) * translation.x / page.cardWidth;
                    }
                }

                Row {
                    x: Tr.rightToLeft ? pager.centreOffset - (page.model.stepCount - 1 - page.position) * page.cardWidth
                                      : pager.centreOffset - page.position * page.cardWidth
                    OnboardingCard { id: card0; objectName: "onboardingCard_0"; width: page.cardWidth; height: pager.height; glyph: page.glyphs[0]; title: page.titles[0]; body: page.bodies[0]; current: page.model.step === 0 }
                    OnboardingCard { id: card1; objectName: "onboardingCard_1"; width: page.cardWidth; height: pager.height; glyph: page.glyphs[1]; title: page.titles[1]; body: page.bodies[1]; current: page.model.step === 1 }
                    OnboardingCard { id: card2; objectName: "onboardingCard_2"; width: page.cardWidth; height: pager.height; glyph: page.glyphs[2]; title: page.titles[2]; body: page.bodies[2]; current: page.model.step === 2 }
                }
            }

            Row {
                objectName: "stepDots"
                Layout.alignment: Qt.AlignHCenter
                spacing: Theme.spacingS
                Repeater {
                    model: page.model.stepCount
                    delegate: Rectangle {
                        required property int index
                        readonly property bool current: index === page.model.step
                        width: current ? Theme.stepDotActiveWidth : Theme.stepDotSize
                        height: Theme.stepDotSize
                        radius: height / 2
                        color: Theme.primary
                        opacity: current ? 1 : 0.28
                        Behavior on width { NumberAnimation { duration: 200 } }
                        Behavior on opacity { NumberAnimation { duration: 200 } }
                    }
                }
            }
            Item { Layout.fillHeight: true }
        }
    }

    // The wheel anywhere on the page; what it does not claim goes on to the page's scroll view.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.NoButton
        onWheel: wheel => {
            wheel.accepted = page.model.wheel(wheel.angleDelta.x, wheel.angleDelta.y, pagerHover.hovered, scroller.contentY >= 1);
        }
    }

    Rectangle {
        id: bottomStrip
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: nextButton.height + 2 * Theme.spacingL
        gradient: Gradient {
            GradientStop { position: 0.0; color: "transparent" }
            GradientStop { position: 0.35; color: Theme.surface }
        }
        AppButton {
            id: nextButton
            objectName: page.model.lastStep ? "getStartedButton" : "nextButton"
            anchors.centerIn: parent
            width: page.columnWidth - 2 * Theme.spacingL
            height: Math.max(Theme.buttonMinHeight, implicitHeight)
            filled: true
            focus: true
            enabled: !page.model.finishing
            text: page.model.lastStep ? Tr.welcome.getStarted : Tr.common.next
            onClicked: page.model.lastStep ? page.model.finish() : page.model.next()
            BusyIndicator {
                anchors.centerIn: parent
                height: parent.height - Theme.spacingS
                width: height
                visible: page.model.finishing
                running: visible
            }
        }
    }
}
