pragma ComponentBehavior: Bound
import QtQuick
import QtQml.Models
import Couchwave.Ui

// A vertical list whose rows can be dragged into a new order. It keeps its own copy of
// the items, taken again whenever the owner passes another list; rows draw their own
// drag handles, which move the row's ReorderableRow frame (the row's parent).
ListView {
    id: list
    objectName: "reorderableList"

    property var items: []
    property var rows: []
    property Component itemDelegate

    // (where the row was, where it is now) once a move has ended.
    signal reordered(int oldIndex, int newIndex)

    // The owner's list as it was last taken, by value: an owner's list from C++ kept in a
    // property compares identical to every later one, so identity cannot tell them apart.
    property string copiedFrom: ""

    // Where the dragged row shows now, or -1, and its frame, or null.
    property int draggedIndex: -1
    property ReorderableRow draggedFrame: null

    // A list passed while a row is dragged waits for the drag's end.
    property bool itemsHeld: false

    // Passing the same list again keeps the local order; another list replaces it.
    onItemsChanged: {
        if (JSON.stringify(items ? items : []) === copiedFrom)
            return;
        if (draggedIndex >= 0) {
            itemsHeld = true;
            return;
        }
        takeItems();
    }

    function takeItems() {
        itemsHeld = false;
        copiedFrom = JSON.stringify(items ? items : []);
        rows = items ? items.slice() : [];
    }

    // A move as a list view reports it: newIndex counts before the item is removed.
    function moveRow(oldIndex, newIndex) {
        rows = ReorderRules.moved(rows, oldIndex, newIndex);
        reordered(oldIndex, ReorderRules.target(oldIndex, newIndex));
    }

    // A drag has already placed the row among the others: finalIndex is where it is now,
    // so nothing is adjusted.
    function finishMove(oldIndex, finalIndex) {
        if (oldIndex === finalIndex || oldIndex < 0 || finalIndex < 0 || finalIndex >= rows.length) {
            if (itemsHeld)
                takeItems();
            return;
        }
        // A list held during the drag is older than this move; the owner passes the moved one.
        itemsHeld = false;
        const copy = rows.slice();
        copy.splice(finalIndex, 0, copy.splice(oldIndex, 1)[0]);
        rows = copy;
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
            visual.items.move(draggedIndex, target);
    }

    interactive: true
    clip: true
    model: DelegateModel {
        id: visual
        model: list.rows
        delegate: DropArea {
            id: slot
            required property var modelData
            readonly property int visualIndex: DelegateModel.itemsIndex
            property int dragStart: -1

            width: list.width
            height: frame.height
            keys: ["reorderableRow"]
            // The dragged row changes places with each row it passes over, also with one it
            // comes back to without having left it.
            onEntered: list.placeDragged()
            onPositionChanged: list.placeDragged()
            onVisualIndexChanged: {
                if (frame.dragging)
                    list.draggedIndex = slot.visualIndex;
            }

            ReorderableRow {
                id: frame
                width: slot.width
                modelData: slot.modelData
                index: slot.visualIndex
                component: list.itemDelegate
                Drag.active: frame.dragging
                Drag.source: slot
                Drag.keys: ["reorderableRow"]
                Drag.hotSpot.x: frame.width / 2
                Drag.hotSpot.y: frame.height / 2
                onDraggingChanged: {
                    if (frame.dragging)
                        slot.dragStart = slot.visualIndex;
                    list.draggedIndex = frame.dragging ? slot.visualIndex : -1;
                    list.draggedFrame = frame.dragging ? frame : null;
                }
                // A release can come before the drop areas have heard of the last move.
                onDropping: list.placeDragged()
                onDragFinished: list.finishMove(slot.dragStart, slot.visualIndex)
                onStepRequested: delta => list.finishMove(slot.visualIndex, slot.visualIndex + delta)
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
}
