import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Couchwave.Ui

// The window: theme, the one navigator and the notice host over every page and dialog.
ApplicationWindow {
    id: window
    objectName: "rootApp"
    title: "Couchwave"
    width: 1000
    height: 700
    minimumWidth: 360
    minimumHeight: 480

    Material.theme: Theme.dark ? Material.Dark : Material.Light
    Material.primary: Theme.primary
    Material.accent: Theme.primary
    Material.background: Theme.surface
    Material.foreground: Theme.onSurface

    Behavior on color {
        ColorAnimation { duration: 200 }
    }

    RouteStack {
        id: stack
        objectName: "navigator"
        anchors.fill: parent
        initialItem: HomePage {}
        Component.onCompleted: Navigator.attach(stack)
        Component.onDestruction: Navigator.detach(stack)
    }

    SnackbarHost {
        compact: LayoutRules.isCompact(window.width)
    }
}
