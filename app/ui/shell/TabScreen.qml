import QtQuick

// A tab's screen, made from its file by name while it is wanted. Named rather than written
// inline, the screen's file (and every type and module it uses) is read only then, so the
// home page's first frame waits for none of the tabs it does not show.
Loader {
    id: screen

    // The screen's file in the module, without ".qml".
    required property string screenName
    // The screen's view model, handed to it as it is made and followed afterwards.
    property QtObject screenModel: null
    property bool wanted: false

    onWantedChanged: follow()
    Component.onCompleted: follow()

    function follow() {
        if (!wanted)
            source = "";
        else if (status === Loader.Null)
            setSource(Qt.resolvedUrl(screenName + ".qml"), { model: screenModel });
    }

    Binding {
        target: screen.item
        property: "model"
        value: screen.screenModel
        when: screen.item !== null
    }
}
