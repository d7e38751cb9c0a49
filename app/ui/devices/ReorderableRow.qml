import QtQuick

// One row's frame in a ReorderableItemList: it makes the row from the list's component
// (a view keeps a bound component in its own context, which a Loader would not), and the
// row reaches it as its parent to read its item and index. A drag handle passes the
// pointer's scene position to beginDrag() and dragTo() and ends with endDrag(); step()
// moves the row by one place from the keyboard.
Item {
    id: frame

    property var modelData
    property int index: -1
    property bool dragging: false
    property Component component
    property Item row: null

    // How far below the frame's top the pointer held it when the drag began.
    property real grabY: 0

    // Sent on release while the frame still stands where it was dropped.
    signal dropping()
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

    function beginDrag(scenePoint: point) {
        frame.grabY = frame.mapFromItem(null, scenePoint.x, scenePoint.y).y;
        frame.dragging = true;
    }

    // The frame follows every move itself: a MouseArea's drag.target drops the move that
    // crosses its threshold, so a pointer that reaches us in one jump would leave it behind.
    function dragTo(scenePoint: point) {
        if (!frame.dragging || !frame.parent)
            return;
        frame.y = frame.parent.mapFromItem(null, scenePoint.x, scenePoint.y).y - frame.grabY;
    }

    function endDrag() {
        if (!frame.dragging)
            return;
        frame.dropping();
        frame.dragging = false;
        frame.x = 0;
        frame.y = 0;
        frame.dragFinished();
    }

    function step(delta) {
        frame.stepRequested(delta);
    }
}
