import QtQuick

// One row's frame in a ReorderableItemList: it makes the row from the list's component
// (a view keeps a bound component in its own context, which a Loader would not), and the
// row reaches it as its parent to read its item and index. A drag handle moves the frame (`drag.target`) between beginDrag() and
// endDrag(); step() moves the row by one place from the keyboard.
Item {
    id: frame

    property var modelData
    property int index: -1
    property bool dragging: false
    property Component component
    property Item row: null

    signal dragFinished()
    signal stepRequested(int delta)

    implicitHeight: frame.row ? frame.row.implicitHeight : 0
    height: implicitHeight

    Repeater {
        model: frame.component ? 1 : 0
        delegate: frame.component
        onItemAdded: (index, item) => frame.row = item
        onItemRemoved: frame.row = null
    }

    Binding {
        target: frame.row
        property: "width"
        value: frame.width
        when: frame.row !== null
    }

    function beginDrag() {
        frame.dragging = true;
    }

    function endDrag() {
        if (!frame.dragging)
            return;
        frame.dragging = false;
        frame.x = 0;
        frame.y = 0;
        frame.dragFinished();
    }

    function step(delta) {
        frame.stepRequested(delta);
    }
}
