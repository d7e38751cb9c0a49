import QtQuick

// A part of a screen made from its file by name only while `active`, and let go when it is
// not, so that what a layout or a closed section does not show costs nothing. Named rather
// than written inline, the part is read and made only when wanted.
Loader {
    id: part

    // The part's file in the module, without ".qml".
    required property string partName
    // Handed to the part as it is made: its required properties.
    property var partProperties: ({})

    Component.onCompleted: setSource(Qt.resolvedUrl(partName + ".qml"), partProperties)
}
