import QtQuick
import QtQuick.Controls
import Quillmere

// The displayed books under their count header. A swipe offers "删除"; a right click,
// press-and-hold or the Menu key opens the row's menu. Deleting always asks first.
ListView {
    id: list
    property LibraryController controller

    clip: true
    spacing: 0
    boundsBehavior: Flickable.StopAtBounds
    reuseItems: true
    ScrollBar.vertical: ScrollBar {}

    header: Item {
        width: list.width
        height: headerLabel.implicitHeight + 18
        Text {
            id: headerLabel
            objectName: "listHeader"
            x: 20
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 6
            text: list.controller ? list.controller.headerText : ""
            textFormat: Text.PlainText
            font.family: Style.sans
            font.pixelSize: Style.caption
            color: Style.secondary(Appearance.dark)
        }
    }
    footer: Item { width: list.width; height: 16 }

    delegate: SwipeDelegate {
        id: delegate
        required property int index
        required property string bookId
        required property string title
        required property string author
        required property string formatName
        required property string statusKind
        required property string statusText
        required property real progress
        required property string initial
        required property var coverColors
        required property string coverSource
        required property string summary

        objectName: "bookRow_" + bookId
        width: list.width
        leftPadding: 16
        rightPadding: 16
        topPadding: 5
        bottomPadding: 5
        background: Item {}
        focusPolicy: Qt.StrongFocus
        Accessible.name: summary

        contentItem: BookRow {
            title: delegate.title
            author: delegate.author
            formatName: delegate.formatName
            statusKind: delegate.statusKind
            statusText: delegate.statusText
            progress: delegate.progress
            initial: delegate.initial
            coverColors: delegate.coverColors
            coverSource: delegate.coverSource
            summary: delegate.summary
        }

        // The swipe only reveals "删除"; the delegate takes the presses, so the action listens
        // through its attached signal. It asks before anything is deleted.
        swipe.right: Item {
            width: 96
            height: delegate.height
            anchors.right: parent.right
            Rectangle {
                objectName: "swipeDelete"
                anchors.fill: parent
                anchors.topMargin: 5
                anchors.bottomMargin: 5
                anchors.rightMargin: 16
                radius: 16
                color: parent.SwipeDelegate.pressed ? "#d63129" : "#ff3b30"
                Accessible.role: Accessible.Button
                Accessible.name: qsTr("删除")
                Row {
                    anchors.centerIn: parent
                    spacing: 4
                    ShelfIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 18; height: 18
                        symbol: "trash"
                        color: "white"
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: qsTr("删除")
                        textFormat: Text.PlainText
                        font.family: Style.sans
                        font.pixelSize: Style.subheadline
                        color: "white"
                    }
                }
            }
            SwipeDelegate.onClicked: {
                delegate.swipe.close()
                list.controller.requestDelete(delegate.bookId)
            }
        }

        onClicked: {
            if (swipe.position !== 0) {
                swipe.close()
                return
            }
            list.controller.open(bookId)
        }
        onPressAndHold: list.openRowMenu(delegate, pressX, pressY)
        Keys.onMenuPressed: list.openRowMenu(delegate, delegate.width / 2, delegate.height / 2)
        // A row leaving the view takes its open menu with it, before the delegate can come
        // back for another book.
        ListView.onPooled: if (rowMenu.row === delegate) rowMenu.row = null
        ListView.onReused: swipe.close()
    }

    // A right click anywhere on a row; one handler for the whole list.
    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: function(eventPoint) {
            const p = eventPoint.position
            const row = list.itemAt(p.x + list.contentX, p.y + list.contentY)
            if (row)
                list.openRowMenu(row, p.x + list.contentX - row.x, p.y + list.contentY - row.y)
        }
    }

    // The one row menu, opened for one book at a time. Its actions take the book it was opened
    // for, whatever the row under it shows by then.
    function openRowMenu(row: Item, x: real, y: real) {
        rowMenu.bookId = row.bookId // qmllint disable type
        rowMenu.row = row
        // The row keeps the focus under the menu, so the keys come back to it when it closes.
        row.forceActiveFocus()
        // Placed from the list, which outlives any row it is opened over.
        const p = row.mapToItem(list, x, y)
        rowMenu.popup(list, p.x, p.y)
    }

    Menu {
        id: rowMenu
        property string bookId
        property Item row

        palette.windowText: Style.primary(Appearance.dark)
        palette.text: Style.primary(Appearance.dark)
        palette.buttonText: Style.primary(Appearance.dark)
        palette.brightText: Style.primary(Appearance.dark)
        palette.placeholderText: Style.secondary(Appearance.dark)
        palette.base: AppTheme.card
        palette.window: AppTheme.card
        palette.button: Style.tertiaryFill(Appearance.dark)
        palette.mid: Style.tertiary(Appearance.dark)
        palette.dark: Style.secondary(Appearance.dark)
        palette.light: AppTheme.card
        palette.highlight: AppTheme.accent
        palette.highlightedText: "white"
        objectName: "rowMenu"
        font.family: Style.sans
        font.pixelSize: Style.subheadline
        background: Rectangle {
            implicitWidth: 200
            radius: 10
            color: AppTheme.card
            border.color: Style.menuBorder
        }
        onRowChanged: if (!row) close()

        MenuItem {
            objectName: "menuRename"
            text: qsTr("重命名")
            icon.source: "qrc:/resources/icons/pencil.svg"
            onTriggered: list.controller.beginRename(rowMenu.bookId)
        }
        MenuItem {
            objectName: "menuRefreshCover"
            text: qsTr("刷新封面信息")
            icon.source: "qrc:/resources/icons/arrow.clockwise.svg"
            onTriggered: list.controller.refreshCover(rowMenu.bookId)
        }
        MenuItem {
            objectName: "menuDelete"
            text: qsTr("删除")
            icon.source: "qrc:/resources/icons/trash.svg"
            icon.color: "#ff3b30"
            palette.windowText: "#ff3b30"
            onTriggered: list.controller.requestDelete(rowMenu.bookId)
        }
    }
}
