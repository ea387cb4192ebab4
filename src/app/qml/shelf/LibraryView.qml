import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmere

// The bookshelf: title, search, sort and filters, the more menu and import; the list or its
// empty and no-results states; and everything the shelf presents. Its state lives in the
// controller and starts afresh with every new screen.
Control {
    id: view
    objectName: "libraryView"
    property alias controller: shelf

    font.family: Style.sans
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
    padding: 0
    focus: true

    // The toolbar's tooltips stay away while a menu is open over it.
    readonly property bool menuOpen: filterMenu.visible || moreMenu.visible

    LibraryController {
        id: shelf
        appState: AppState
    }

    background: Rectangle { color: AppTheme.background }

    contentItem: Item {
        ColumnLayout {
            anchors.fill: parent
            spacing: 0
            visible: !shelf.hasSelectedBook

            // Navigation bar: title and the three toolbar items, then the search field.
            Item {
                Layout.fillWidth: true
                Layout.preferredHeight: 60
                Text {
                    anchors.left: parent.left
                    anchors.leftMargin: 20
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr("书架")
                    textFormat: Text.PlainText
                    font.family: Style.sans
                    font.pixelSize: Style.title1
                    font.weight: Font.Bold
                    color: Style.primary(Appearance.dark)
                }
                Row {
                    anchors.right: parent.right
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 2

                    ShelfToolButton {
                        id: filterButton
                        objectName: "filterButton"
                        symbol: shelf.filterIsEmpty ? "line.3.horizontal.decrease.circle"
                                                    : "line.3.horizontal.decrease.circle.fill"
                        label: qsTr("排序与筛选")
                        toolTipAllowed: !view.menuOpen
                        // The press that closed the open menu does not open it again.
                        property bool pressClosedMenu: false
                        onPressed: pressClosedMenu = filterMenu.closingOnThisPress
                        onClicked: {
                            if (!pressClosedMenu)
                                filterMenu.open()
                            pressClosedMenu = false
                        }
                    }
                    ShelfToolButton {
                        id: moreButton
                        objectName: "moreButton"
                        symbol: "ellipsis.circle"
                        label: qsTr("更多")
                        toolTipAllowed: !view.menuOpen
                        onClicked: moreMenu.popup(moreButton, moreButton.width - moreMenu.width,
                                                   moreButton.height + 4)
                    }
                    BusyIndicator {
                        objectName: "importBusy"
                        visible: AppState.importing
                        running: visible
                        palette.dark: AppTheme.accent
                        width: 28
                        height: 28
                        anchors.verticalCenter: parent.verticalCenter
                        Accessible.name: qsTr("正在导入")
                    }
                    ShelfToolButton {
                        objectName: "importButton"
                        symbol: "plus"
                        label: qsTr("导入书籍")
                        enabled: !AppState.importing
                        opacity: enabled ? 1 : 0.35
                        toolTipAllowed: !view.menuOpen
                        onClicked: shelf.showImporter = true
                    }
                }
            }

            TextField {
                id: searchField
                objectName: "searchField"
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                Layout.bottomMargin: 6
                leftPadding: 36
                placeholderText: qsTr("搜索书名或作者")
                font.pixelSize: Style.body
                text: shelf.searchText
                onTextChanged: shelf.searchText = text
                selectByMouse: true
                background: Rectangle {
                    implicitHeight: 38
                    radius: 10
                    color: Style.tertiaryFill(Appearance.dark)
                }
                ShelfIcon {
                    anchors.left: parent.left
                    anchors.leftMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                    width: 18; height: 18
                    symbol: "magnifyingglass"
                    color: Style.secondary(Appearance.dark)
                }
            }

            // The content: empty library, nothing matching, or the list.
            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true

                EmptyShelfState {
                    objectName: "emptyState"
                    anchors.fill: parent
                    visible: shelf.contentState === "empty"
                    onImportRequested: shelf.showImporter = true
                    onSamplesRequested: shelf.importSamples()
                }
                NoResultsState {
                    objectName: "noResultsState"
                    anchors.fill: parent
                    visible: shelf.contentState === "noResults"
                    onClearRequested: shelf.clearFilters()
                }
                BookListView {
                    id: bookList
                    objectName: "bookList"
                    anchors.fill: parent
                    visible: shelf.contentState === "list"
                    controller: shelf
                    model: shelf.displayedBooks
                }
            }
        }

        // The full-window reader covers the whole shelf until it closes itself.
        Loader {
            id: readerLoader
            objectName: "readerLoader"
            anchors.fill: parent
            z: 100
            active: shelf.hasSelectedBook
            focus: active
            sourceComponent: ReaderContainerView {
                book: shelf.selectedBook
                focus: true
                onDismiss: shelf.closeReader()
            }
        }

        // The settings sheet comes from its own file, opened here by address.
        Loader {
            id: settingsLoader
            objectName: "settingsLoader"
            anchors.fill: parent
            z: 200
            active: shelf.showSettings
            source: active ? "../AppSettingsView.qml" : ""
            onLoaded: {
                // The sheet presents itself and reports closed() however it goes.
                if (item.closed !== undefined) // qmllint disable type
                    item.closed.connect(function() { shelf.showSettings = false })
                if (item.open !== undefined && !item.opened)
                    item.open()
            }
            onStatusChanged: if (status === Loader.Error) shelf.showSettings = false
        }
    }

    // Sort and filter: three pickers, and "清除筛选" while any facet or query is set.
    Popup {
        id: filterMenu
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
        objectName: "filterMenu"
        x: view.width - width - 12
        y: 52
        width: 230
        padding: 6
        modal: false
        focus: true
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        // True only while the press that closed the menu is being delivered.
        property bool closingOnThisPress: false
        onAboutToHide: {
            closingOnThisPress = true
            Qt.callLater(() => filterMenu.closingOnThisPress = false) // qmllint disable type
        }
        font.family: Style.sans
        background: Rectangle {
            radius: 12
            color: AppTheme.card
            border.color: Style.menuBorder
        }
        contentItem: Column {
            spacing: 0
            Repeater {
                model: [
                    { title: qsTr("排序"), key: "sortOrder", options: shelf.sortOptions },
                    { title: qsTr("格式"), key: "formatFilter", options: shelf.formatOptions },
                    { title: qsTr("阅读状态"), key: "statusFilter", options: shelf.statusOptions }
                ]
                delegate: Column {
                    id: group
                    required property var modelData
                    required property int index
                    width: filterMenu.availableWidth
                    Rectangle {
                        visible: group.index > 0
                        width: parent.width; height: 1
                        color: Style.menuSeparator
                    }
                    Label {
                        leftPadding: 10
                        topPadding: 6
                        bottomPadding: 2
                        text: group.modelData.title
                        textFormat: Text.PlainText
                        font.pixelSize: Style.caption
                        color: Style.secondary(Appearance.dark)
                    }
                    Repeater {
                        model: group.modelData.options
                        delegate: ItemDelegate {
                            id: option
                            required property var modelData
                            readonly property string key: group.modelData.key
                            objectName: "filterOption_" + key + "_" + modelData.value
                            width: parent.width
                            height: 34
                            leftPadding: 30
                            text: modelData.text
                            font.pixelSize: Style.subheadline
                            // Not checkable: a click on the chosen row must not toggle its mark.
                            checked: shelf[key] === modelData.value
                            onClicked: shelf[key] = modelData.value
                            indicator: Text {
                                x: 10
                                anchors.verticalCenter: parent.verticalCenter
                                visible: option.checked
                                text: "✓"
                                font.family: Style.sans
                                font.pixelSize: Style.subheadline
                                color: AppTheme.accentText
                            }
                        }
                    }
                }
            }
            Rectangle {
                visible: !shelf.filterIsEmpty
                width: filterMenu.availableWidth; height: 1
                color: Style.menuSeparator
            }
            ItemDelegate {
                objectName: "clearFiltersItem"
                visible: !shelf.filterIsEmpty
                width: filterMenu.availableWidth
                height: visible ? 36 : 0
                text: qsTr("清除筛选")
                // A cancelling item, not a destructive one: drawn like the others.
                icon.source: "qrc:/resources/icons/xmark.circle.svg"
                icon.color: Style.primary(Appearance.dark)
                font.pixelSize: Style.subheadline
                onClicked: {
                    shelf.clearFilters()
                    filterMenu.close()
                }
            }
        }
    }

    Menu {
        id: moreMenu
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
        objectName: "moreMenu"
        font.family: Style.sans
        font.pixelSize: Style.subheadline
        background: Rectangle {
            implicitWidth: 220
            radius: 10
            color: AppTheme.card
            border.color: Style.menuBorder
        }
        MenuItem {
            objectName: "settingsItem"
            text: qsTr("设置与安全")
            icon.source: "qrc:/resources/icons/gearshape.svg"
            onTriggered: shelf.showSettings = true
        }
        MenuSeparator {}
        MenuItem {
            objectName: "exportItem"
            text: qsTr("导出笔记与书签")
            icon.source: "qrc:/resources/icons/square.and.arrow.up.svg"
            enabled: !shelf.libraryIsEmpty
            onTriggered: shelf.exportNotesAndBookmarks()
        }
    }

    AppFileDialog {
        id: importer
        objectName: "importer"
        title: qsTr("导入书籍")
        multiple: true
        currentFolder: shelf.startFolder
        kind: "books"
        onAccepted: {
            shelf.showImporter = false
            shelf.beginImportUrls(selectedFiles)
        }
        onRejected: shelf.showImporter = false
        onFailed: function(description) {
            shelf.showImporter = false
            shelf.pickFailed(description)
        }
    }

    AppFileDialog {
        id: saveDialog
        objectName: "saveDialog"
        title: qsTr("导出笔记与书签")
        saveMode: true
        kind: "markdown"
        onAccepted: {
            if (shelf.targetExists(selectedFile)) {
                overwriteDialog.target = selectedFile
                overwriteDialog.open()
                return
            }
            shelf.saveExportCopy(selectedFile)
            shelf.showShareSheet = false
        }
        onRejected: shelf.showShareSheet = false
        onFailed: function(description) {
            shelf.showShareSheet = false
            shelf.pickFailed(description)
        }
    }

    ShelfDialog {
        id: overwriteDialog
        objectName: "overwriteDialog"
        property url target
        title: qsTr("替换文件？")
        message: qsTr("所选位置已有同名文件。替换后原文件的内容将被覆盖。")
        acceptText: qsTr("替换")
        destructive: true
        onAcceptedByUser: shelf.saveExportCopy(target)
        onClosed: shelf.showShareSheet = false
    }

    ImportOptionsSheet {
        id: importSheet
        onImportConfirmed: function(selections) { shelf.confirmImport(selections) }
        onClosed: shelf.cancelImport()
    }

    ShelfDialog {
        id: deleteDialog
        objectName: "deleteDialog"
        title: qsTr("删除这本书？")
        message: qsTr("将从书架移除，并删除本机保存的正文文件，无法恢复。")
        acceptText: qsTr("删除")
        destructive: true
        onAcceptedByUser: shelf.confirmDelete()
        onClosed: shelf.cancelDelete()
    }

    ShelfDialog {
        id: renameDialog
        objectName: "renameDialog"
        title: qsTr("重命名")
        message: qsTr("输入新的书名，仅修改书架中的显示名称。")
        acceptText: qsTr("保存")
        field: true
        fieldPlaceholder: qsTr("书名")
        onFieldEdited: function(text) { shelf.renameText = text }
        onAcceptedByUser: shelf.commitRename()
        onClosed: shelf.cancelRename()
    }

    // Each presentation is driven by one field of the controller and resets it on closing.
    Connections {
        target: shelf
        function onPresentationChanged() {
            // A reader covers the shelf: nothing of the shelf's stays floating over it.
            if (shelf.hasSelectedBook) {
                filterMenu.close()
                moreMenu.close()
            }
            if (shelf.showImporter && !importer.active)
                importer.open()
            if (shelf.hasPendingImport && !importSheet.opened && !importSheet.visible) {
                importSheet.paths = shelf.pendingImportPaths
                importSheet.open()
            }
            if (shelf.hasPendingDeletion && !deleteDialog.visible)
                deleteDialog.open()
            if (shelf.hasRenameBook && !renameDialog.visible) {
                renameDialog.fieldText = shelf.renameText
                renameDialog.open()
            }
            if (shelf.showShareSheet && !saveDialog.active && !overwriteDialog.visible) {
                saveDialog.suggest(shelf.suggestedExportUrl())
                saveDialog.open()
            }
        }
    }
}
