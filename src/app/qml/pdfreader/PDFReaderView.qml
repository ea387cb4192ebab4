import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmere

// The PDF reader's screen for one PDF book: the pages at the saved page, the page and display
// mode menu, the selection bar and the scrubber, or a panel saying why the file can't be shown.
// It leads back to the shelf only through "关闭"; the controller decides everything else.
Rectangle {
    id: reader
    objectName: "PDFReaderView"
    property var book: ({})
    readonly property alias controller: readerController
    signal dismiss()

    readonly property color primary: Style.primary(Appearance.dark)
    readonly property color secondary: Style.secondary(Appearance.dark)

    color: AppTheme.background
    focus: true

    LiveBook {
        id: live
        appState: AppState
        fallback: reader.book
    }

    PdfReaderController {
        id: readerController
        objectName: "pdfReaderController"
        appState: AppState
        bookId: reader.book.bookId !== undefined ? reader.book.bookId : ""
        scene: Scene
    }

    // Opening the file counts as opening the book once more. It starts one turn later, so that
    // making the screen and laying out the file are steps of their own.
    Component.onCompleted: Qt.callLater(readerController.appear) // qmllint disable type
    Component.onDestruction: readerController.close()

    ReaderPageFocus {
        reader: reader
        page: pagesLoader.item as Item
    }

    component BarButton: ToolButton {
        id: barButton
        property string iconName
        property string label
        // A click leaves the keys with the page.
        focusPolicy: Qt.NoFocus
        icon.source: iconName
        icon.color: reader.primary
        icon.width: 22
        icon.height: 22
        Accessible.name: label
        ToolTip.text: label
        ToolTip.visible: tip.shown
        ToolTip.delay: 600
        BarTip { id: tip; button: barButton }
    }

    Rectangle {
        id: bar
        anchors.left: parent.left
        anchors.right: parent.right
        height: 52
        color: AppTheme.card
        z: 2

        BarButton {
            objectName: "readerClose"
            anchors.left: parent.left
            anchors.leftMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            iconName: "qrc:/resources/icons/xmark.svg"
            label: qsTr("关闭")
            onClicked: reader.dismiss()
        }
        Text {
            anchors.centerIn: parent
            width: parent.width - 2 * trailing.width - 40
            horizontalAlignment: Text.AlignHCenter
            // The title the book had when the reader opened.
            text: readerController.title
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.family: Style.sans
            font.pixelSize: Style.headline
            font.weight: Font.DemiBold
            color: reader.primary
        }
        Row {
            id: trailing
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2

            BarButton {
                objectName: "tocButton"
                iconName: "qrc:/resources/pdf-icons/list.bullet.svg"
                label: qsTr("目录")
                onClicked: readerController.showTOC = true
            }
            BarButton {
                objectName: "bookmarksButton"
                iconName: "qrc:/resources/pdf-icons/bookmark.svg"
                label: qsTr("书签")
                onClicked: readerController.showBookmarks = true
            }
            BarButton {
                objectName: "searchButton"
                iconName: "qrc:/resources/pdf-icons/magnifyingglass.svg"
                label: qsTr("搜索")
                enabled: readerController.searchEnabled
                opacity: enabled ? 1 : 0.35
                onClicked: readerController.showSearch = true
            }
            BarButton {
                objectName: "notesButton"
                iconName: "qrc:/resources/pdf-icons/square.and.pencil.svg"
                label: qsTr("笔记")
                onClicked: readerController.captureNoteFromSelection()
            }
            ToolButton {
                id: pageMenuButton
                objectName: "pageMenuButton"
                focusPolicy: Qt.NoFocus
                visible: readerController.pageCount >= 1
                anchors.verticalCenter: parent.verticalCenter
                text: readerController.pageMenuLabel
                font.pixelSize: Style.caption
                palette.buttonText: reader.secondary
                // Equal-width digits, so the label does not shift as the page counts.
                contentItem: Item {
                    implicitWidth: pageLabel.implicitWidth
                    implicitHeight: pageLabel.implicitHeight
                    TabularText {
                        id: pageLabel
                        anchors.centerIn: parent
                        text: pageMenuButton.text
                        font: pageMenuButton.font
                        color: reader.secondary
                    }
                }
                Accessible.name: qsTr("页码与显示方式")
                onClicked: pageMenu.popup(pageMenuButton, 0, pageMenuButton.height)

                Menu {
                    id: pageMenu
                    objectName: "pageMenu"
                    font: ReaderFontFaces.uiFont(Style.subheadline)
                    MenuSeparator {
                        contentItem: Label {
                            text: qsTr("显示方式")
                            font.pixelSize: Style.caption
                            color: reader.secondary
                            leftPadding: 10
                        }
                    }
                    Repeater {
                        model: [
                            { "title": qsTr("单页"), "mode": 0 },
                            { "title": qsTr("连续滚动"), "mode": 1 },
                            { "title": qsTr("双页"), "mode": 2 },
                            { "title": qsTr("双页连续"), "mode": 3 }
                        ]
                        delegate: MenuItem {
                            required property var modelData
                            objectName: "displayMode" + modelData.mode
                            text: modelData.title
                            checkable: true
                            checked: readerController.displayMode === modelData.mode
                            onTriggered: {
                                readerController.displayMode = modelData.mode
                                // A click toggles the mark itself: let the stored mode decide it.
                                checked = Qt.binding(() => readerController.displayMode === modelData.mode)
                            }
                        }
                    }
                }
            }
        }
    }

    Item {
        id: content
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom

        Loader {
            id: pagesLoader
            objectName: "pdfPagesLoader"
            anchors.fill: parent
            active: readerController.contentState === PdfReaderController.Open
            focus: true
            sourceComponent: PdfDocumentView {
                controller: readerController
                bottomInset: bottomOverlay.visible ? content.height - bottomOverlay.y + 8 : 0
                onSelectionMenuRequested: (x, y) => {
                    selectionMenu.entries = readerController.selectionMenu()
                    if (selectionMenu.entries.length > 0)
                        selectionMenu.popup()
                }
            }
        }

        ColumnLayout {
            objectName: "failurePanel"
            visible: readerController.contentState === PdfReaderController.Failed
            anchors.centerIn: parent
            width: Math.min(parent.width - 56, 420)
            spacing: 14
            Image {
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: 34
                Layout.preferredHeight: 34
                sourceSize.width: 68
                sourceSize.height: 68
                source: "qrc:/resources/pdf-icons/exclamationmark.triangle.svg"
            }
            Label {
                Layout.alignment: Qt.AlignHCenter
                text: readerController.failureTitle
                font.pixelSize: Style.headline
                font.weight: Font.DemiBold
                color: reader.primary
            }
            Label {
                objectName: "failureMessage"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: readerController.errorMessage
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                lineHeightMode: Text.FixedHeight
                lineHeight: 16
                font.pixelSize: Style.footnote
                color: reader.primary
            }
        }

        ColumnLayout {
            objectName: "loadingView"
            visible: readerController.contentState === PdfReaderController.Loading
            anchors.centerIn: parent
            spacing: 12
            BusyIndicator { Layout.alignment: Qt.AlignHCenter; running: parent.visible }
            Label {
                text: qsTr("正在打开…")
                font.pixelSize: Style.footnote
                color: reader.secondary
            }
        }

        ColumnLayout {
            id: bottomOverlay
            objectName: "bottomOverlay"
            visible: readerController.contentState === PdfReaderController.Open
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.leftMargin: 16
            anchors.rightMargin: 16
            anchors.bottomMargin: 8
            spacing: 8

            Rectangle {
                objectName: "selectionBar"
                visible: readerController.hasSelection
                Layout.alignment: Qt.AlignHCenter
                implicitWidth: selectionRow.implicitWidth + 24
                implicitHeight: selectionRow.implicitHeight + 16
                radius: 16
                color: Style.tint(AppTheme.background, Style.floatingBarAlpha)
                Rectangle {
                    z: -1
                    anchors.fill: parent
                    anchors.topMargin: 2
                    anchors.bottomMargin: -2
                    radius: 16
                    color: Style.floatShadow
                }
                RowLayout {
                    id: selectionRow
                    anchors.centerIn: parent
                    spacing: 10
                    Button {
                        objectName: "highlightButton"
                        text: qsTr("划线")
                        icon.source: "qrc:/resources/pdf-icons/highlighter.svg"
                        icon.color: "white"
                        palette.button: AppTheme.accent
                        palette.buttonText: "white"
                        onClicked: readerController.quickHighlightSelection()
                    }
                    Button {
                        objectName: "noteButton"
                        text: qsTr("笔记")
                        icon.source: "qrc:/resources/pdf-icons/square.and.pencil.svg"
                        icon.color: AppTheme.accent
                        palette.buttonText: AppTheme.accent
                        onClicked: readerController.quickNoteSelection()
                    }
                }
            }

            ReadingProgressScrubber {
                objectName: "pdfScrubber"
                visible: readerController.pageCount >= 1
                Layout.fillWidth: true
                Layout.maximumWidth: 560
                Layout.alignment: Qt.AlignHCenter
                progress: readerController.scrubberProgress
                label: readerController.scrubberLabel
                background: AppTheme.background
                foreground: reader.primary
                onChange: value => readerController.scrubberProgress = value
                onEditingChanged: editing => readerController.setScrubbing(editing)
            }
        }
    }

    SelectionMenu {
        id: selectionMenu
        objectName: "selectionMenu"
        onChosen: action => {
            if (action === "highlight")
                readerController.quickHighlightSelection()
            else if (action === "note")
                readerController.quickNoteSelection()
            else if (action === "copy")
                readerController.copySelection()
        }
    }

    // Sheets: each jump closes its sheet before it moves the page. Each is made when first
    // shown, so the screen comes up without them.
    Loader {
        active: readerController.showBookmarks || item !== null
        sourceComponent: BookmarksSheet {
            objectName: "bookmarksSheet"
            bookId: readerController.bookId
            presented: readerController.showBookmarks
            onDismissed: readerController.showBookmarks = false
            onAddRequested: readerController.addBookmark()
            onJumpRequested: bookmark => readerController.jumpToBookmark(bookmark.id)
        }
    }
    Loader {
        active: readerController.showNotes || item !== null
        sourceComponent: ReadingNotesSheet {
            objectName: "notesSheet"
            bookId: readerController.bookId
            presented: readerController.showNotes
            makeDraft: function() { return readerController.noteDraft() }
            onDismissed: readerController.showNotes = false
            onSaveRequested: note => readerController.saveNote(note)
            onJumpRequested: note => readerController.jumpToNote(note.id)
        }
    }
    Loader {
        active: readerController.showTOC || item !== null
        sourceComponent: ContentsSheet {
            objectName: "outlineSheet"
            model: readerController.outline
            presented: readerController.showTOC
            onDismissed: readerController.showTOC = false
            onSelected: row => readerController.selectOutlineItem(row)
        }
    }
    Loader {
        active: (readerController.showSearch && readerController.searchEnabled) || item !== null
        sourceComponent: SearchSheet {
            objectName: "searchSheet"
            session: readerController.search
            presented: readerController.showSearch && readerController.searchEnabled
            onDismissed: readerController.showSearch = false
            onSelected: index => readerController.selectSearchResult(index)
        }
    }
}
