import QtQuick
import Quillmere

// The text reader's screen for one TXT book: the bar with its tools, the page (loading, the
// failure panel or the text), the scrubber over its bottom and the five sheets. Everything it
// knows lives in the controller; this file shows it and forwards what the user does.
Rectangle {
    id: reader
    objectName: "TXTReaderView"
    // The book as the shelf opened it (its presentation map: bookId, title, format, ...).
    property var book: ({})
    readonly property alias controller: txt
    readonly property TxtPage textView: textLoader.item as TxtPage
    signal dismiss()

    readonly property bool night: readerSettings.resolvedTheme === "night"
    readonly property color pageColor: ReaderThemes.backgroundColor(readerSettings.theme)
    readonly property color inkColor: ReaderThemes.textColor(readerSettings.theme)

    color: pageColor
    focus: true

    ReaderSettings {
        id: readerSettings
        themeKey: "reader.theme.txt"
    }

    TxtReaderController {
        id: txt
        objectName: "txtReaderController"
        appState: AppState
        scene: Scene
        bookId: reader.book.bookId !== undefined ? reader.book.bookId : ""
    }

    Component.onCompleted: txt.appear()
    Component.onDestruction: txt.close()

    ReaderPageFocus {
        reader: reader
        page: reader.textView
    }

    function close() {
        txt.close()
        reader.dismiss()
    }

    // The requests the controller makes of the page; dropped while no text is shown.
    Connections {
        target: txt
        function onScrollToFractionRequested(fraction, animated) {
            if (reader.textView)
                reader.textView.scrollToFraction(fraction, animated)
        }
        function onSelectRangeRequested(location, length) {
            if (reader.textView)
                reader.textView.scrollToRange(location, length)
        }
        function onScrollToCharacterRequested(index) {
            if (reader.textView)
                reader.textView.scrollToCharacterRange(index, 1)
        }
        function onClearSelectionRequested() {
            if (reader.textView)
                reader.textView.select(0, 0)
        }
    }

    // The bar: "关闭" leading, the title, the five tools trailing.
    Rectangle {
        id: bar
        objectName: "readerBar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: 52
        z: 2
        color: reader.pageColor

        TxtToolButton {
            id: closeButton
            objectName: "readerClose"
            anchors.left: parent.left
            anchors.leftMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            symbol: "xmark"
            label: qsTr("关闭")
            tint: reader.inkColor
            onClicked: reader.close()
        }

        Text {
            objectName: "readerTitle"
            anchors.centerIn: parent
            width: Math.max(0, parent.width - 2 * Math.max(tools.width, closeButton.width) - 48)
            horizontalAlignment: Text.AlignHCenter
            text: txt.title
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font: ReaderFontFaces.uiFont(Style.body, true)
            color: reader.inkColor
        }

        Row {
            id: tools
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2

            TxtToolButton {
                objectName: "tocButton"
                symbol: "list.bullet"
                label: qsTr("目录")
                tint: reader.inkColor
                onClicked: txt.showTOC = true
            }
            TxtToolButton {
                objectName: "bookmarksButton"
                symbol: "bookmark"
                label: qsTr("书签")
                tint: reader.inkColor
                onClicked: txt.showBookmarks = true
            }
            TxtToolButton {
                objectName: "searchButton"
                symbol: "magnifyingglass"
                label: qsTr("搜索")
                tint: reader.inkColor
                enabled: txt.searchEnabled
                onClicked: txt.showSearch = true
            }
            TxtToolButton {
                objectName: "notesButton"
                symbol: "square.and.pencil"
                label: qsTr("笔记")
                tint: reader.inkColor
                onClicked: {
                    const view = reader.textView
                    if (view && view.selectionLength > 0)
                        txt.captureNoteFromSelection(view.selectionStart, view.selectionLength)
                    else
                        txt.captureNoteFromSelection(-1, 0)
                }
            }
            TxtToolButton {
                objectName: "settingsButton"
                symbol: "textformat.size"
                label: qsTr("阅读设置")
                tint: reader.inkColor
                onClicked: txt.showSettings = true
            }
        }
    }

    // The page under the bar: exactly one of loading, failure and text.
    Item {
        id: page
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom

        TxtLoadingView {
            objectName: "loadingView"
            visible: txt.contentState === TxtReaderController.Loading
            anchors.centerIn: parent
            anchors.verticalCenterOffset: -bar.height / 2
            phase: txt.loadPhase
            progress: txt.loadProgress
            text: txt.loadingText
            percentText: txt.loadPercentText
            ink: reader.inkColor
        }

        TxtFailurePanel {
            objectName: "failurePanel"
            visible: txt.contentState === TxtReaderController.Failed
            anchors.centerIn: parent
            anchors.verticalCenterOffset: -bar.height / 2
            width: Math.min(parent.width - 56, 520)
            title: txt.failureTitle
            message: txt.errorMessage
            ink: reader.inkColor
        }

        Loader {
            id: textLoader
            objectName: "textLoader"
            anchors.fill: parent
            active: txt.contentState === TxtReaderController.Reading
            focus: true
            sourceComponent: TxtPage {
                controller: txt
                settings: readerSettings
                pageColor: reader.pageColor
                inkColor: reader.inkColor
                // Jumps land above the scrubber, with a little air.
                bottomOverlay: scrubber.visible ? page.height - scrubber.y + 8 : 0
            }
        }

        ReadingProgressScrubber {
            id: scrubber
            objectName: "scrubber"
            visible: txt.hasText
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.leftMargin: 16
            anchors.rightMargin: 16
            anchors.bottomMargin: 8
            progress: txt.scrubberProgress
            label: txt.scrubberLabel
            background: reader.pageColor
            foreground: reader.inkColor
            onChange: value => txt.scrubTo(value)
            onEditingChanged: editing => txt.setScrubbing(editing)
        }
    }

    // The sheets, each made when its flag is raised; closing one lowers its flag.
    Loader {
        objectName: "settingsSheetLoader"
        active: txt.showSettings
        sourceComponent: ReaderSettingsView {
            objectName: "settingsSheet"
            presented: true
            themeKey: "reader.theme.txt"
            format: "txt"
            encodingName: txt.encodingName
            textEncoding: txt.textEncoding
            encodingChoiceOffered: true
            onEncodingChosen: encoding => txt.changeTextEncoding(encoding)
            onDismissed: txt.showSettings = false
        }
    }

    Loader {
        objectName: "bookmarksSheetLoader"
        active: txt.showBookmarks
        sourceComponent: BookmarksSheet {
            objectName: "bookmarksSheet"
            presented: true
            bookId: txt.bookId
            onAddRequested: txt.addBookmark()
            onJumpRequested: bookmark => txt.jumpToBookmark(bookmark.id)
            onDismissed: txt.showBookmarks = false
        }
    }

    Loader {
        objectName: "searchSheetLoader"
        active: txt.showSearch && txt.hasText
        sourceComponent: SearchSheet {
            objectName: "searchSheet"
            presented: true
            session: txt.search
            onSelected: resultId => txt.selectSearchResult(resultId)
            onDismissed: txt.showSearch = false
        }
    }

    Loader {
        objectName: "chapterSheetLoader"
        active: txt.showTOC
        sourceComponent: ContentsSheet {
            objectName: "chapterSheet"
            presented: true
            model: txt.chapters
            onSelected: row => txt.selectChapter(row)
            onDismissed: txt.showTOC = false
        }
    }

    Loader {
        objectName: "notesSheetLoader"
        active: txt.showNotes
        sourceComponent: ReadingNotesSheet {
            objectName: "notesSheet"
            presented: true
            bookId: txt.bookId
            makeDraft: function() { return txt.noteDraft() }
            onSaveRequested: note => txt.saveNote(note)
            onJumpRequested: note => txt.jumpToNote(note.id)
            onDismissed: txt.showNotes = false
        }
    }
}
