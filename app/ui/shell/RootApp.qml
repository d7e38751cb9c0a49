pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Window
import Couchwave.I18n
import Couchwave.Ui

// The window: theme, the one navigator and the notice host over every page and dialog.
ApplicationWindow {
    id: window
    objectName: "rootApp"

    // The home page's view model, made by the wiring.
    required property HomeModel homeModel
    // The onboarding's gate over the home page; null shows the home page alone.
    property WelcomeGateModel welcomeModel: null

    readonly property size preferredSize: Qt.size(1000, 700)
    // The bottom of the window that a notice takes up (none while it shows at the top).
    readonly property real noticeBottomRoom: notices.bottomRoom

    title: "Couchwave"
    // Never larger than the screen, so every part of a page stays reachable.
    width: Math.min(preferredSize.width, Screen.desktopAvailableWidth)
    height: Math.min(preferredSize.height, Screen.desktopAvailableHeight)
    minimumWidth: Math.min(LayoutRules.minimumWindowSize.width, Screen.desktopAvailableWidth)
    minimumHeight: Math.min(LayoutRules.minimumWindowSize.height, Screen.desktopAvailableHeight)

    Material.theme: Theme.dark ? Material.Dark : Material.Light
    Material.primary: Theme.primary
    Material.accent: Theme.primary
    Material.background: Theme.surface
    Material.foreground: Theme.onSurface

    Behavior on color {
        ColorAnimation { duration: 200 }
    }

    // The route stack; the window is made when it is first wanted and goes, with its pages,
    // when it is hidden with nothing open on it.
    property RouteStack scene: null

    Component.onCompleted: window.scene = sceneComponent.createObject(window.contentItem)

    // Made by hand rather than as a repeater's delegate: there, the popups' and the drawer's
    // transitions never came to their end.
    Component {
        id: sceneComponent
        RouteStack {
            id: stack
            objectName: "navigator"
            anchors.fill: parent
            focus: true
            LayoutMirroring.enabled: Tr.rightToLeft
            LayoutMirroring.childrenInherit: true
            rootItem: WelcomeGate {
                homeModel: window.homeModel
                model: window.welcomeModel
            }
            Component.onCompleted: Navigator.attach(stack)
            Component.onDestruction: Navigator.detach(stack)
        }
    }

    SnackbarHost {
        id: notices
        compact: LayoutRules.isCompact(window.width)
    }
}
