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

        ListView.onReused: swipe.close()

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
        onPressAndHold: rowMenu.popup(delegate, pressX, pressY)
        Keys.onMenuPressed: rowMenu.popup(delegate, delegate.width / 2, delegate.height / 2)

        TapHandler {
            acceptedButtons: Qt.RightButton
            onTapped: function(eventPoint) {
                rowMenu.popup(delegate, eventPoint.position.x, eventPoint.position.y)
            }
        }

        Menu {
            id: rowMenu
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
            MenuItem {
                objectName: "menuRename"
                text: qsTr("重命名")
                icon.source: "qrc:/resources/icons/pencil.svg"
                onTriggered: list.controller.beginRename(delegate.bookId)
            }
            MenuItem {
                objectName: "menuRefreshCover"
                text: qsTr("刷新封面信息")
                icon.source: "qrc:/resources/icons/arrow.clockwise.svg"
                onTriggered: list.controller.refreshCover(delegate.bookId)
            }
            MenuItem {
                objectName: "menuDelete"
                text: qsTr("删除")
                icon.source: "qrc:/resources/icons/trash.svg"
                icon.color: "#ff3b30"
                palette.windowText: "#ff3b30"
                onTriggered: list.controller.requestDelete(delegate.bookId)
            }
        }
    }
}
