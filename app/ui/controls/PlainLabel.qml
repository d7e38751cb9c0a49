import QtQuick
import QtQuick.Controls

// A text label that never reads its text as markup: names, models, file names and
// reasons that other devices send are shown through it, as every other text is.
Label {
    textFormat: Text.PlainText
}
