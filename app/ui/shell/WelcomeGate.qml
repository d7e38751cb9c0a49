pragma ComponentBehavior: Bound
import QtQuick
import Couchwave.Ui

// The home route: the home page, and over it the onboarding until it is completed, which
// then fades away over the home page that kept running underneath.
FocusScope {
    id: gate
    objectName: "welcomeGate"

    required property HomeModel homeModel
    // Null: no onboarding (the home page alone).
    property WelcomeGateModel model: null

    readonly property bool showWelcome: model !== null && model.showWelcome

    // Kept running under the onboarding, but out of sight: Tab and screen readers reach
    // only the onboarding until it is completed.
    HomePage {
        anchors.fill: parent
        model: gate.homeModel
        visible: !gate.showWelcome
        focus: !gate.showWelcome
    }

    // One onboarding page while it shows and while it fades out.
    FocusScope {
        id: welcome
        anchors.fill: parent
        visible: opacity > 0
        focus: gate.showWelcome
        opacity: gate.showWelcome ? 1 : 0
        Behavior on opacity {
            NumberAnimation {
                duration: 500
                easing.type: Easing.BezierSpline
                easing.bezierCurve: [0.42, 0.0, 0.58, 1.0, 1.0, 1.0]
            }
        }
        // Kept while any of it shows: recreated at the start of the fade, the page would
        // come back at its first step.
        Repeater {
            model: welcome.opacity > 0 ? 1 : 0
            delegate: OnboardingPage {
                width: welcome.width
                height: welcome.height
                focus: true
                model: gate.model.onboarding
            }
        }
    }
}
