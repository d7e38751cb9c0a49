import QtQuick
import QtQuick.Controls

// The StackView the navigator drives: it creates each page from its component and picks
// the transition of the page's route style.
StackView {
    id: stack

    property string routeStyle: "standard"

    function pushRoute(component, properties, style) {
        stack.routeStyle = style;
        return stack.push(component, properties, style === "none" ? StackView.Immediate : StackView.PushTransition);
    }

    function popRoute(item) {
        if (stack.depth > 1 && stack.currentItem === item)
            stack.pop(stack.routeStyle === "none" ? StackView.Immediate : StackView.PopTransition);
    }

    Transition {
        id: fadeIn
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 300 }
    }
    Transition {
        id: fadeOut
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 300 }
    }
    Transition {
        id: slideUp
        NumberAnimation { property: "y"; from: stack.height; to: 0; duration: 300; easing.type: Easing.OutCubic }
    }
    Transition {
        id: slideDown
        NumberAnimation { property: "y"; from: 0; to: stack.height; duration: 300; easing.type: Easing.InCubic }
    }
    Transition {
        id: desktopIn
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 150 }
        NumberAnimation { property: "scale"; from: 0.97; to: 1; duration: 150; easing.type: Easing.OutCubic }
    }
    Transition {
        id: desktopOut
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 150 }
    }
    Transition {
        id: standardIn
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 200 }
        NumberAnimation { property: "x"; from: stack.width * 0.1; to: 0; duration: 200; easing.type: Easing.OutCubic }
    }
    Transition {
        id: standardOut
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 200 }
    }
    Transition {
        id: stay
    }

    pushEnter: routeStyle === "fade" ? fadeIn : routeStyle === "slideUp" ? slideUp : routeStyle === "desktop" ? desktopIn : standardIn
    pushExit: stay
    popEnter: stay
    popExit: routeStyle === "fade" ? fadeOut : routeStyle === "slideUp" ? slideDown : routeStyle === "desktop" ? desktopOut : standardOut
}
