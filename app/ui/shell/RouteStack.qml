pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Couchwave.I18n

// The pages the navigator opens, over the root page. Each page comes in and goes out by
// its own route style, whichever page it is; only the top page is shown and has focus.
FocusScope {
    id: stack

    // The page under every route (the home page).
    property Item rootItem
    property var pages: []
    // The route style of each page, by its place in `pages`.
    property var styles: []
    property int running: 0
    readonly property bool busy: running > 0
    readonly property Item currentItem: pages.length > 0 ? pages[pages.length - 1] : rootItem
    // The pages opened on top, each in a layer of the window's overlay: { item, layer, style }.
    property var layers: []

    onRootItemChanged: {
        if (rootItem) {
            rootItem.parent = stack;
            rootItem.anchors.fill = stack;
            rootItem.forceActiveFocus();
        }
    }

    function below(item) {
        const index = pages.indexOf(item);
        return index > 0 ? pages[index - 1] : rootItem;
    }

    function animate(component, item, done) {
        if (!component) {
            done();
            return;
        }
        const animation = component.createObject(stack, { target: item });
        stack.running += 1;
        animation.finished.connect(() => {
            animation.destroy();
            // A window torn down mid-animation has taken the stack, and its routes, first.
            if (!stack)
                return;
            stack.running -= 1;
            done();
        });
        animation.start();
    }

    // Shows `item` on top, entering by `style`.
    function pushRoute(item, style) {
        const covered = currentItem;
        item.parent = stack;
        item.anchors.fill = stack;
        pages = pages.concat([item]);
        styles = styles.concat([style]);
        item.forceActiveFocus();
        animate(enterTransitions[style], item, () => {
            // Once covered, a page is out of sight, of Tab and of screen readers.
            if (covered && stack.pages.indexOf(item) >= 0)
                covered.visible = false;
        });
        return item;
    }

    // Shows `item` above every dialog, sheet, menu and drawer, in a layer of its own at `z`;
    // the pages beneath stay as they are.
    function pushOnTop(item, style, z) {
        const layer = topLayer.createObject(stack, { parent: stack.Overlay.overlay, z: z }) as Popup;
        item.parent = layer.contentItem;
        item.anchors.fill = layer.contentItem;
        item.focus = true;
        layers = layers.concat([{ item: item, layer: layer, style: style }]);
        layer.open();
        animate(enterTransitions[style], item, () => {});
        return item;
    }

    function removeOnTop(item, animated) {
        const entry = layers.find(l => l.item === item);
        if (!entry)
            return;
        layers = layers.filter(l => l !== entry);
        animate(animated ? exitTransitions[entry.style] : null, item, () => {
            // Closing the layer hands the focus back to what had it beneath.
            entry.layer.close();
            item.destroy();
            entry.layer.destroy();
        });
    }

    // Takes `item` off the stack, by its own exit transition when `animated`, and destroys it.
    function removeRoute(item, animated) {
        const index = pages.indexOf(item);
        if (index < 0) {
            removeOnTop(item, animated);
            return;
        }
        const wasTop = item === currentItem;
        const under = below(item);
        const style = styles[index];
        pages = pages.filter((p, i) => i !== index);
        styles = styles.filter((p, i) => i !== index);
        if (wasTop && under) {
            under.visible = true;
            under.forceActiveFocus();
        }
        animate(animated ? exitTransitions[style] : null, item, () => item.destroy());
    }

    readonly property var enterTransitions: ({ standard: standardIn, desktop: desktopIn, fade: fadeIn, slideUp: slideUp })
    readonly property var exitTransitions: ({ standard: standardOut, desktop: desktopOut, fade: fadeOut, slideUp: slideDown })

    Component {
        id: topLayer
        Popup {
            x: 0
            y: 0
            width: parent ? parent.width : 0
            height: parent ? parent.height : 0
            padding: 0
            modal: true
            dim: false
            focus: true
            closePolicy: Popup.NoAutoClose
            background: null
            enter: null
            exit: null
            // The layer lives in the window's overlay, outside the pages' mirroring.
            contentItem: FocusScope {
                focus: true
                LayoutMirroring.enabled: Tr.rightToLeft
                LayoutMirroring.childrenInherit: true
            }
        }
    }
    Component {
        id: fadeIn
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 300 }
    }
    Component {
        id: fadeOut
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 300 }
    }
    Component {
        id: slideUp
        NumberAnimation { property: "y"; from: stack.height; to: 0; duration: 300; easing.type: Easing.OutCubic }
    }
    Component {
        id: slideDown
        NumberAnimation { property: "y"; from: 0; to: stack.height; duration: 300; easing.type: Easing.InCubic }
    }
    Component {
        id: desktopIn
        ParallelAnimation {
            id: desktopEnter
            property Item target
            NumberAnimation { target: desktopEnter.target; property: "opacity"; from: 0; to: 1; duration: 150 }
            NumberAnimation { target: desktopEnter.target; property: "scale"; from: 0.97; to: 1; duration: 150; easing.type: Easing.OutCubic }
        }
    }
    Component {
        id: desktopOut
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 150 }
    }
    Component {
        id: standardIn
        ParallelAnimation {
            id: standardEnter
            property Item target
            NumberAnimation { target: standardEnter.target; property: "opacity"; from: 0; to: 1; duration: 200 }
            NumberAnimation { target: standardEnter.target; property: "x"; from: stack.width * 0.1; to: 0; duration: 200; easing.type: Easing.OutCubic }
        }
    }
    Component {
        id: standardOut
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 200 }
    }
}
