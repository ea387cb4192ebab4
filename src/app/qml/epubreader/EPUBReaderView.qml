import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmere

// The EPUB reader's screen for one book: the book's own pages in the navigator under a bar in
// the reader's theme, the scrubber over the bottom, and the five sheets. It leads back to the
// shelf only through "关闭"; the controller holds every rule.
Rectangle {
    id: reader
    objectName: "EPUBReaderView"
    property var book: ({})
    signal dismiss()

    readonly property alias controller: controller
    readonly property color barText: controller.pageText

    color: AppTheme.background
    focus: true

    LiveBook {
        id: live
        appState: AppState
        fallback: reader.book
    }

    EpubReaderController {
        id: controller
        objectName: "epubReaderController"
        appState: AppState
        bookId: reader.book.bookId !== undefined ? reader.book.bookId : ""
        scene: Scene
    }

    // Opening starts here, and counts as opening the book once more.
    Component.onCompleted: controller.appear()
    Component.onDestruction: controller.close()

    ReaderPageFocus {
        reader: reader
        page: navigator.item as Item
    }

    component BarButton: ToolButton {
        id: barButton
        property string symbol
        property string label
        // A click leaves the keys with the page.
        focusPolicy: Qt.NoFocus
        icon.source: "qrc:/resources/epub-icons/" + symbol + ".svg"
        icon.color: Style.tint(reader.barText, enabled ? 1 : Style.disabledAlpha)
        icon.width: 22
        icon.height: 22
        Accessible.name: label
        ToolTip.text: label
        ToolTip.visible: tip.shown
        ToolTip.delay: 600
        BarTip { id: tip; button: barButton }
        background: Rectangle {
            radius: 8
            color: barButton.down ? Style.tint(reader.barText, Style.barPressedAlpha) : "transparent"
        }
    }

    Rectangle {
        id: bar
        objectName: "epubReaderBar"
        anchors.left: parent.left
        anchors.right: parent.right
        height: 52
        z: 2
        color: controller.pageBackground

        BarButton {
            objectName: "readerClose"
            anchors.left: parent.left
            anchors.leftMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            symbol: "xmark"
            label: qsTr("关闭")
            onClicked: reader.dismiss()
        }
        Text {
            objectName: "epubReaderTitle"
            anchors.centerIn: parent
            width: parent.width - 2 * Math.max(tools.width, 60) - 24
            horizontalAlignment: Text.AlignHCenter
            text: controller.displayTitle
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.family: Style.sans
            font.pixelSize: Style.headline
            font.weight: Font.DemiBold
            color: reader.barText
        }
        Row {
            id: tools
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2

            BarButton {
                objectName: "epubContentsButton"
                visible: controller.contents.count > 0
                symbol: "list.bullet"
                label: qsTr("目录")
                onClicked: controller.showTOC = true
            }
            BarButton {
                objectName: "epubBookmarksButton"
                symbol: "bookmark"
                label: qsTr("书签")
                onClicked: controller.showBookmarks = true
            }
            BarButton {
                objectName: "epubSearchButton"
                symbol: "magnifyingglass"
                label: qsTr("搜索")
                enabled: controller.hasPublication
                onClicked: controller.showSearch = true
            }
            BarButton {
                objectName: "epubNotesButton"
                symbol: "square.and.pencil"
                label: qsTr("笔记")
                onClicked: controller.captureNoteFromSelection()
            }
            BarButton {
                objectName: "epubSettingsButton"
                symbol: "textformat.size"
                label: qsTr("阅读设置")
                onClicked: controller.showSettings = true
            }
        }
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: Style.tint(reader.barText, Style.barHairlineAlpha)
        }
    }

    Item {
        id: content
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom

        ColumnLayout {
            objectName: "epubLoading"
            visible: controller.contentState === EpubReaderController.Loading
            anchors.centerIn: parent
            spacing: 12
            BusyIndicator {
                Layout.alignment: Qt.AlignHCenter
                running: parent.visible
            }
            Text {
                Layout.alignment: Qt.AlignHCenter
                text: qsTr("正在打开…")
                textFormat: Text.PlainText
                font.family: Style.sans
                font.pixelSize: Style.footnote
                color: Style.secondary(Appearance.dark)
            }
        }

        ColumnLayout {
            objectName: "epubFailure"
            visible: controller.contentState === EpubReaderController.Failed
                || controller.chapterError.length > 0
            anchors.centerIn: parent
            width: Math.min(parent.width - 56, 480)
            spacing: 14
            // A symbol drawn in the label colour; nothing to press.
            ToolButton {
                Layout.alignment: Qt.AlignHCenter
                icon.source: "qrc:/resources/epub-icons/exclamationmark.triangle.svg"
                icon.color: Style.primary(Appearance.dark)
                icon.width: 34
                icon.height: 34
                hoverEnabled: false
                focusPolicy: Qt.NoFocus
                Accessible.ignored: true
                background: null
                down: false
            }
            Text {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: controller.chapterError.length > 0 ? qsTr("无法显示这一章") : controller.failureTitle
                textFormat: Text.PlainText
                font.family: Style.sans
                font.pixelSize: Style.headline
                font.weight: Font.DemiBold
                color: Style.primary(Appearance.dark)
            }
            Text {
                objectName: "epubFailureMessage"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: controller.chapterError.length > 0 ? controller.chapterError : controller.errorMessage
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                lineHeight: 1.2
                font.family: Style.sans
                font.pixelSize: Style.footnote
                color: Style.secondary(Appearance.dark)
            }
        }

        Rectangle {
            anchors.fill: parent
            visible: controller.contentState === EpubReaderController.Reading
                && controller.chapterError.length === 0
            color: controller.pageBackground

            Loader {
                id: navigator
                objectName: "epubNavigatorLoader"
                anchors.fill: parent
                active: controller.contentState === EpubReaderController.Reading
                    && controller.navigatorAvailable
                sourceComponent: Component {
                    EpubNavigatorView {
                        controller: reader.controller
                    }
                }
            }
            Connections {
                target: navigator.item
                ignoreUnknownSignals: true
                function onHighlightRequested() { controller.quickHighlight() }
                function onNoteRequested() { controller.quickNote() }
            }
        }

        ReadingProgressScrubber {
            objectName: "epubScrubber"
            visible: controller.contentState === EpubReaderController.Reading
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.leftMargin: 16
            anchors.rightMargin: 16
            anchors.bottomMargin: 8
            progress: controller.scrubberProgress
            label: controller.scrubberLabel
            background: controller.pageBackground
            foreground: controller.pageText
            onChange: value => controller.scrubTo(value)
            onEditingChanged: editing => controller.setScrubbing(editing)
        }
    }

    ReaderSettingsView {
        objectName: "epubSettingsSheet"
        presented: controller.showSettings
        themeKey: "reader.theme.epub"
        format: "epub"
        onDismissed: controller.showSettings = false
    }

    // Each sheet exists only while it is shown, as in the text reader.
    Loader {
        active: controller.showTOC
        sourceComponent: ContentsSheet {
            objectName: "epubContentsSheet"
            presented: true
            model: controller.contents
            onSelected: row => controller.selectContentsEntry(row)
            onDismissed: controller.showTOC = false
        }
    }

    Loader {
        active: controller.showSearch
        sourceComponent: SearchSheet {
            objectName: "epubSearchSheet"
            presented: true
            session: controller.search
            onSelected: row => controller.selectSearchResult(row)
            onDismissed: controller.showSearch = false
        }
    }

    Loader {
        active: controller.showBookmarks
        sourceComponent: BookmarksSheet {
            objectName: "epubBookmarksSheet"
            presented: true
            bookId: controller.bookId
            onAddRequested: controller.addBookmark()
            onJumpRequested: bookmark => controller.jumpToBookmark(bookmark.id)
            onDismissed: controller.showBookmarks = false
        }
    }

    Loader {
        active: controller.showNotes
        sourceComponent: ReadingNotesSheet {
            objectName: "epubNotesSheet"
            presented: true
            bookId: controller.bookId
            makeDraft: function() { return controller.noteDraft() }
            onSaveRequested: note => controller.saveNote(note)
            onJumpRequested: note => controller.jumpToNote(note.id)
            onDismissed: controller.showNotes = false
        }
    }
}
