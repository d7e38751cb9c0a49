import QtQuick
import Couchwave.Ui

// A device chip of the history tab, or its chip for all devices: checked while chosen.
ChoiceChip {
    height: Theme.chipHeight
}
