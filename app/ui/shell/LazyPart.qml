import QtQuick

// A part of a screen made from its file by name only while `active`, and let go when it is
// not, so that what a layout, a closed section or a tab not yet shown does not show costs
// nothing. Named rather than written inline, the part's file (and every type and module it
// uses) is read only when it is first wanted.
Loader {
    id: part

    // The part's file in the module, without ".qml".
    required property string partName
    // Handed to the part as it is first made: its required properties.
    property var partProperties: ({})
    property bool begun: false

    onActiveChanged: begin()
    Component.onCompleted: begin()

    function begin() {
        if (!active || begun)
            return;
        begun = true;
        setSource(Qt.resolvedUrl(partName + ".qml"), partProperties);
    }
}
