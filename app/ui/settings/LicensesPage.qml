pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Couchwave.I18n
import Couchwave.Ui

// The components included in the application and their licences; an entry opens to
// show its licence text.
Page {
    id: page
    objectName: "licensesPage"

    required property LicensesModel model
    property int expanded: -1

    focus: true
    background: PageBackdrop {}
    header: ToolBar {
        height: Theme.topBarHeight
        Material.background: "transparent"
        Material.elevation: 0
        RowLayout {
            anchors.fill: parent
            IconButton {
                objectName: "backButton"
                focus: true
                glyph: Icons.back
                flipped: Tr.rightToLeft
                text: Tr.common.back
                onClicked: Navigator.cancel(page)
            }
            PlainLabel {
                Layout.fillWidth: true
                text: Tr.about.licenses
                font.pixelSize: Theme.fontTitle
                color: Theme.onSurface
            }
        }
    }

    ListView {
        id: list
        objectName: "licensesList"
        anchors.fill: parent
        // From the page's width: the list's own width follows from these margins.
        anchors.leftMargin: Math.max(Theme.spacingL, (page.availableWidth - Theme.contentMaxWidth) / 2)
        anchors.rightMargin: anchors.leftMargin
        clip: true
        model: page.model
        ScrollBar.vertical: ScrollBar {
            Accessible.name: Tr.about.licenses
        }
        delegate: ColumnLayout {
            id: row
            required property int index
            required property string name
            required property string license
            required property string licenseText
            width: ListView.view.width
            spacing: 0
            AppDelegate {
                objectName: "license_" + row.index
                Layout.fillWidth: true
                text: row.name + " (" + row.license + ")"
                contentItem: RowLayout {
                    PlainLabel {
                        Layout.fillWidth: true
                        text: row.name
                        color: Theme.onSurface
                        elide: Text.ElideRight
                    }
                    PlainLabel {
                        text: row.license
                        color: Theme.onSurface
                    }
                    IconGlyph {
                        glyph: page.expanded === row.index ? Icons.expandLess : Icons.expandMore
                        color: Theme.onSurface
                    }
                }
                onClicked: page.expanded = page.expanded === row.index ? -1 : row.index
            }
            PlainLabel {
                objectName: "licenseText_" + row.index
                visible: page.expanded === row.index
                Layout.fillWidth: true
                Layout.margins: Theme.spacingS
                wrapMode: Text.Wrap
                font.pixelSize: Theme.fontLabel
                font.family: "monospace"
                text: visible ? row.licenseText : ""
                color: Theme.onSurface
            }
        }
    }
}
