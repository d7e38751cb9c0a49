import QtQuick

// A tab's screen, made from its file by name once it is wanted, so that the home page's first
// frame waits for none of the tabs it does not show.
LazyPart {
    id: screen

    // The screen's file in the module, without ".qml".
    required property string screenName
    // The screen's view model, handed to it as it is made and followed afterwards.
    property QtObject screenModel: null
    property bool wanted: false

    active: wanted
    partName: screenName
    partProperties: ({ model: screenModel })

    Binding {
        target: screen.item
        property: "model"
        value: screen.screenModel
        when: screen.item !== null
    }
}
