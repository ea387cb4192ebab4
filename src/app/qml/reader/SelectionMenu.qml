import QtQuick
import QtQuick.Controls
import Quillmere

// The menu every reader shows for a selection: the entries its reader built (action, title,
// icon), each with its symbol, in one look. A choice is reported by action name.
Menu {
    id: menu
    property var entries: []
    // Names the items for the tests: the prefix, then the action.
    property string itemPrefix: "menuItem_"
    signal chosen(string action)

    font: ReaderFontFaces.uiFont(Style.subheadline)
    padding: 6
    background: Rectangle {
        implicitWidth: 168
        radius: 10
        color: AppTheme.card
        border.color: Style.menuBorder
    }

    Instantiator {
        model: menu.entries
        delegate: MenuItem {
            required property var modelData
            objectName: (menu ? menu.itemPrefix : "") + modelData.action // qmllint disable
            text: modelData.title
            icon.source: "qrc:/resources/txt-icons/" + modelData.icon + ".svg"
            icon.width: 18
            icon.height: 18
            onTriggered: menu.chosen(modelData.action)
        }
        onObjectAdded: (index, object) => menu.insertItem(index, object)
        onObjectRemoved: (index, object) => menu.removeItem(object)
    }
}
