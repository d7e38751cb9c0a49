pragma ComponentBehavior: Bound
import QtQuick
import Couchwave.Ui

// A vertical list whose rows can be dragged into a new order. It keeps its own copy of
// the items in a C++ model, taken again whenever the owner passes another list; rows draw
// their own drag handles, which move the row's ReorderableRow frame (the row's parent).
// Every move is a row move of that model, so a moved row keeps its delegate and its focus.
ListView {
    id: list
    objectName: "reorderableList"

    property var items: []
    property Component itemDelegate
    // The member that names a map item across the owner's lists; see ReorderableListModel.
    property string keyField: ""
    readonly property ReorderableListModel rows: ReorderableListModel {
        keyField: list.keyField
    }

    // (where the row was, where it is now) once a move has ended.
    signal reordered(int oldIndex, int newIndex)

    property var copiedFrom: null
    // Where the dragged row shows now, or -1, and its frame, or null.
    property int draggedIndex: -1
    property ReorderableRow draggedFrame: null

    // A list passed while a row is dragged waits for the drag's end.
    property bool itemsHeld: false

    // Tab and screen readers go through the rows in the order of the content's children, which
    // a move leaves as it was: once the rows have moved, their slots are put in the order the
    // rows stand in.
    property var slots: []
    function orderSlots() {
        const sorted = list.slots.slice().sort((a, b) => a.index - b.index);
        for (let i = 1; i < sorted.length; ++i)
            FocusOrder.placeAfter(sorted[i], sorted[i - 1]);
    }
    Connections {
        target: list.rows
        function onRowsMoved() { slotOrder.restart(); }
    }
    // Once the view has heard of the move too.
    Timer {
        id: slotOrder
        interval: 0
        onTriggered: list.orderSlots()
    }

    // Passing the same list object again keeps the local order; another object replaces it.
    onItemsChanged: {
        if (items === copiedFrom)
            return;
        if (draggedIndex >= 0) {
            itemsHeld = true;
            return;
        }
        takeItems();
    }
    Component.onCompleted: {
        if (items !== copiedFrom)
            takeItems();
    }

    function takeItems() {
        itemsHeld = false;
        copiedFrom = items;
        rows.setItems(items ? items : []);
    }

    // A move as a list view reports it: newIndex counts before the item is removed.
    function moveRow(oldIndex, newIndex) {
        const target = ReorderRules.target(oldIndex, newIndex);
        if (oldIndex !== target && rows.move(oldIndex, target))
            reordered(oldIndex, target);
    }

    // One place up or down from the keyboard; at either end nothing moves.
    function stepRow(index, delta) {
        if (draggedIndex >= 0 || delta === 0 || !rows.move(index, index + delta))
            return;
        reordered(index, index + delta);
    }

    // A drag has moved the row along as it went: it stands at finalIndex now.
    function finishDrag(oldIndex, finalIndex) {
        if (oldIndex === finalIndex || oldIndex < 0 || finalIndex < 0) {
            if (itemsHeld)
                takeItems();
            return;
        }
        // A list held during the drag is older than this move; the owner passes the moved one.
        itemsHeld = false;
        reordered(oldIndex, finalIndex);
    }

    // The dragged row takes the place of the row under its hot spot. Pending moves are laid
    // out first, as a row that has just made way may not stand in its new place yet; and a
    // row that made way under the hot spot keeps the drag it was entered by, so it reports
    // only moves, never a second entry.
    function placeDragged() {
        if (!draggedFrame || draggedIndex < 0)
            return;
        forceLayout();
        const spot = draggedFrame.mapToItem(contentItem, draggedFrame.Drag.hotSpot.x, draggedFrame.Drag.hotSpot.y);
        const target = indexAt(spot.x, spot.y);
        if (target >= 0 && target !== draggedIndex)
            rows.move(draggedIndex, target);
    }

    interactive: true
    clip: true
    // Rows take the keyboard themselves. A current item would take the focus back to itself
    // whenever it moves, away from the handle that moved it.
    currentIndex: -1
    keyNavigationEnabled: false
    model: list.rows
    delegate: DropArea {
        id: slot
        required property var item
        required property int index
        property int dragStart: -1

        width: list.width
        height: frame.height
        keys: ["reorderableRow"]
        Component.onCompleted: list.slots = list.slots.concat([slot])
        Component.onDestruction: list.slots = list.slots.filter(s => s !== slot)
        // The dragged row changes places with each row it passes over, also with one it
        // comes back to without having left it.
        onEntered: list.placeDragged()
        onPositionChanged: list.placeDragged()
        onIndexChanged: {
            if (frame.dragging)
                list.draggedIndex = slot.index;
        }

        ReorderableRow {
            id: frame
            width: slot.width
            modelData: slot.item
            index: slot.index
            component: list.itemDelegate
            Drag.active: frame.dragging
            Drag.source: slot
            Drag.keys: ["reorderableRow"]
            Drag.hotSpot.x: frame.width / 2
            Drag.hotSpot.y: frame.height / 2
            onDraggingChanged: {
                if (frame.dragging)
                    slot.dragStart = slot.index;
                list.draggedIndex = frame.dragging ? slot.index : -1;
                list.draggedFrame = frame.dragging ? frame : null;
            }
            // A release can come before the drop areas have heard of the last move.
            onDropping: list.placeDragged()
            onDragFinished: list.finishDrag(slot.dragStart, slot.index)
            onStepRequested: delta => list.stepRow(slot.index, delta)
            states: State {
                when: frame.dragging
                // Lifted out of its place, so it follows the pointer over the others.
                ParentChange {
                    target: frame
                    parent: list
                }
                PropertyChanges {
                    frame.z: 2
                }
            }
        }
    }
}
