import QtQuick
import QtQuick.Controls
import Couchwave.I18n

// A text label that never reads its text as markup: names, models, file names and
// reasons that other devices send are shown through it, as every other text is.
Label {
    textFormat: Text.PlainText
    // Every label takes the leading edge of the layout it is in, whatever the script of its
    // text: a Latin name in a right-to-left row sits at the right, as the Arabic texts beside it
    // do. (Left set explicitly is mirrored with the layout; where nothing mirrors, as in a
    // tooltip, the right is the leading edge of a right-to-left language.)
    horizontalAlignment: Tr.rightToLeft && !LayoutMirroring.enabled ? Text.AlignRight : Text.AlignLeft
}
