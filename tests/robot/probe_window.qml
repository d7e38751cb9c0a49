import QtQuick
import QtQuick.Controls

// A window with one of each control the robot drives, to check the robot itself.
ApplicationWindow {
    title: "Couchwave"
    width: 400
    height: 300
    visible: true
    Column {
        spacing: 10
        TextField {
            id: field
            Accessible.name: "Name"
        }
        Button {
            text: "Greet"
            Accessible.onPressAction: clicked()
            onClicked: answer.text = "Hello " + field.text
        }
        Label {
            id: answer
        }
    }
}
