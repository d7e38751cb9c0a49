pragma ComponentBehavior: Bound
import QtQuick
import Couchwave.Ui

// A vertical list whose rows can be dragged into a new order. It keeps its own copy of
// the items, taken again whenever the owner passes another list; rows draw their own
// drag handles and start a drag with `list.startDrag(index)`.
ListView {
    id: list
    objectName: "reorderableList"

    property var items: []
    property var rows: []
    property Component itemDelegate

    signal reordered(int oldIndex, int newIndex)

    property var copiedFrom: null

    // Passing the same list object again keeps the local order; another object replaces it.
    onItemsChanged: {
        if (items === copiedFrom)
            return;
        copiedFrom = items;
        rows = items ? items.slice() : [];
    }

    // A move as the list reports it: newIndex counts before the item is removed.
    function moveRow(oldIndex, newIndex) {
        rows = ReorderRules.moved(rows, oldIndex, newIndex);
        reordered(oldIndex, ReorderRules.target(oldIndex, newIndex));
    }

    interactive: true
    clip: true
    model: rows
    delegate: Loader {
        id: row
        required property var modelData
        required property int index
        width: ListView.view.width
        sourceComponent: list.itemDelegate
    }
}
