import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Layouts
import Quillmere

// A file dialog of the application: the desktop's own chooser through the portal when one
// runs, else this in-window dialog, in Chinese, choosing several files when `multiple` is set.
Item {
    id: dialog

    property string title
    property bool saveMode: false
    property bool multiple: false
    // "books" (TXT, PDF, EPUB) or "markdown".
    property string kind: "books"
    readonly property var filters: kind === "markdown" ? chooser.markdownFilters()
                                                       : chooser.bookFilters()
    property url currentFolder
    property string suggestedName
    property bool allowPortal: true
    // What was chosen, valid in `accepted`.
    property list<url> selectedFiles: []
    readonly property url selectedFile: selectedFiles.length > 0 ? selectedFiles[0] : ""
    // True from `open()` until an answer, whichever dialog asks.
    readonly property bool active: popup.visible || chooser.portalPending
    readonly property alias acceptText: chooser.acceptText
    readonly property alias browser: browser

    signal accepted()
    signal rejected()
    signal failed(string description)

    function open() {
        if (active)
            return
        selectedFiles = []
        chooser.open()
    }
    // The in-window dialog's accept button.
    function accept() {
        if (!browser.canAccept)
            return
        selectedFiles = browser.chosenUrls()
        popup.answered = true
        popup.close()
        accepted()
    }
    // Starts a save at this file's folder with its name.
    function suggest(fileUrl) {
        currentFolder = chooser.folderOf(fileUrl)
        suggestedName = chooser.fileNameOf(fileUrl)
    }
    function reject() {
        if (chooser.portalPending) {
            chooser.cancel()
            rejected()
            return
        }
        popup.close()
    }

    FileChooser {
        id: chooser
        title: dialog.title
        saveMode: dialog.saveMode
        multiple: dialog.multiple
        filters: dialog.filters
        folder: dialog.currentFolder
        suggestedName: dialog.suggestedName
        allowPortal: dialog.allowPortal
        transientParent: dialog.Window.window
        onFallbackNeeded: {
            browser.saveMode = dialog.saveMode
            browser.multiple = dialog.multiple && !dialog.saveMode
            browser.filters = dialog.filters
            browser.fileName = dialog.suggestedName
            // A folder that cannot be listed is the picker's failure.
            if (!browser.openFolder(dialog.currentFolder)) {
                dialog.failed(browser.errorText)
                return
            }
            popup.answered = false
            popup.open()
        }
        onAccepted: function(urls) {
            dialog.selectedFiles = urls
            dialog.accepted()
        }
        onRejected: dialog.rejected()
        onFailed: function(description) { dialog.failed(description) }
    }

    FolderBrowser { id: browser }

    Popup {
        id: popup
        objectName: dialog.objectName + "Window"
        property bool answered: false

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

        parent: Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(780, parent ? parent.width - 40 : 780)
        height: Math.min(540, parent ? parent.height - 40 : 540)
        modal: true
        focus: true
        closePolicy: Popup.CloseOnEscape
        padding: 0
        font.family: Style.sans
        font.pixelSize: Style.subheadline

        onClosed: {
            if (!answered)
                dialog.rejected()
            answered = false
        }
        onOpened: {
            if (dialog.saveMode)
                nameField.forceActiveFocus()
            else
                fileList.forceActiveFocus()
        }

        background: Rectangle {
            radius: 14
            color: AppTheme.background
            border.color: Style.pickerBorder
        }

        contentItem: ColumnLayout {
            spacing: 0

            // Title, then where we are.
            Label {
                Layout.fillWidth: true
                Layout.topMargin: 14
                horizontalAlignment: Text.AlignHCenter
                text: dialog.title
                textFormat: Text.PlainText
                font.pixelSize: Style.headline
                font.weight: Font.DemiBold
            }
            RowLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 12
                Layout.rightMargin: 16
                Layout.topMargin: 8
                spacing: 8
                ToolButton {
                    objectName: dialog.objectName + "Up"
                    enabled: browser.canGoUp
                    icon.source: "qrc:/resources/dialog-icons/chevron.left.svg"
                    icon.color: enabled ? AppTheme.accent : Style.tertiary(Appearance.dark)
                    icon.width: 20
                    icon.height: 20
                    Accessible.name: qsTr("上一级文件夹")
                    onClicked: browser.goUp()
                }
                Label {
                    objectName: dialog.objectName + "Folder"
                    Layout.fillWidth: true
                    text: browser.folder
                    textFormat: Text.PlainText
                    elide: Text.ElideLeft
                    color: Style.secondary(Appearance.dark)
                }
            }

            RowLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.margins: 12
                spacing: 10

                // Places.
                ListView {
                    id: placeList
                    Layout.preferredWidth: 140
                    Layout.fillHeight: true
                    clip: true
                    model: browser.places
                    delegate: ItemDelegate {
                        id: place
                        required property var modelData
                        width: placeList.width
                        height: 34
                        leftPadding: 10
                        text: modelData.label
                        font.pixelSize: Style.subheadline
                        icon.source: "qrc:/resources/dialog-icons/" + (index === 0 ? "house" : "folder") + ".svg"
                        icon.color: AppTheme.accent
                        icon.width: 18
                        icon.height: 18
                        required property int index
                        highlighted: browser.folder === modelData.path
                        background: Rectangle {
                            radius: 8
                            color: place.highlighted ? Style.tint(AppTheme.accent, Style.currentPlaceAlpha)
                                                      : (place.hovered ? Style.hoverWash : "transparent")
                        }
                        contentItem: RowLayout {
                            spacing: 8
                            IconImage {
                                Layout.preferredWidth: 18
                                Layout.preferredHeight: 18
                                sourceSize.width: 36
                                sourceSize.height: 36
                                source: place.icon.source
                                color: AppTheme.accent
                            }
                            Label {
                                Layout.fillWidth: true
                                text: place.text
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                color: Style.primary(Appearance.dark)
                            }
                        }
                        onClicked: browser.setFolder(modelData.path)
                    }
                }

                Rectangle {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    radius: 10
                    color: AppTheme.card
                    border.color: Style.controlBorder

                    ListView {
                        id: fileList
                        objectName: dialog.objectName + "List"
                        anchors.fill: parent
                        anchors.margins: 4
                        clip: true
                        focus: true
                        model: browser
                        currentIndex: browser.currentRow
                        boundsBehavior: Flickable.StopAtBounds
                        ScrollBar.vertical: ScrollBar {}
                        Keys.onUpPressed: function(event) { browser.moveCurrent(-1, event.modifiers) }
                        Keys.onDownPressed: function(event) { browser.moveCurrent(1, event.modifiers) }
                        Keys.onReturnPressed: {
                            if (browser.currentRow >= 0 && browser.activateRow(browser.currentRow))
                                dialog.accept()
                            else if (browser.currentRow < 0)
                                dialog.accept()
                        }
                        Keys.onEnterPressed: function(event) { Keys.onReturnPressed(event) }
                        Keys.onPressed: function(event) {
                            if (event.key === Qt.Key_Backspace) {
                                browser.goUp()
                                event.accepted = true
                            } else if (event.key === Qt.Key_A && (event.modifiers & Qt.ControlModifier)) {
                                browser.selectAll()
                                event.accepted = true
                            }
                        }

                        delegate: Rectangle {
                            id: row
                            required property int index
                            required property string name
                            required property bool isFolder
                            required property bool selected
                            objectName: dialog.objectName + "Row_" + name
                            width: fileList.width
                            height: 32
                            radius: 6
                            color: selected ? Style.tint(AppTheme.accent, Style.selectedAlpha)
                                            : (rowMouse.containsMouse ? Style.rowHoverWash : "transparent")
                            RowLayout {
                                anchors.fill: parent
                                anchors.leftMargin: 10
                                anchors.rightMargin: 10
                                spacing: 8
                                IconImage {
                                    Layout.preferredWidth: 18
                                    Layout.preferredHeight: 18
                                    sourceSize.width: 36
                                    sourceSize.height: 36
                                    source: "qrc:/resources/dialog-icons/" + (row.isFolder ? "folder" : "doc") + ".svg"
                                    color: row.isFolder ? AppTheme.accent : Style.secondary(Appearance.dark)
                                }
                                Label {
                                    Layout.fillWidth: true
                                    text: row.name
                                    textFormat: Text.PlainText
                                    elide: Text.ElideMiddle
                                    color: Style.primary(Appearance.dark)
                                }
                            }
                            MouseArea {
                                id: rowMouse
                                anchors.fill: parent
                                hoverEnabled: true
                                onClicked: function(mouse) {
                                    fileList.forceActiveFocus()
                                    browser.clickRow(row.index, mouse.modifiers)
                                }
                                onDoubleClicked: {
                                    if (browser.activateRow(row.index))
                                        dialog.accept()
                                }
                            }
                        }

                        Label {
                            anchors.centerIn: parent
                            visible: fileList.count === 0
                            text: qsTr("这个文件夹里没有可选的文件")
                            textFormat: Text.PlainText
                            color: Style.secondary(Appearance.dark)
                        }
                    }
                }
            }

            Label {
                objectName: dialog.objectName + "Error"
                visible: browser.errorText.length > 0
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                text: browser.errorText
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: "#c0392b"
                font.pixelSize: Style.footnote
            }

            // The name to save under, the filter, and the two buttons.
            GridLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                Layout.bottomMargin: 14
                Layout.topMargin: 4
                columns: 4
                columnSpacing: 10
                rowSpacing: 8

                Label {
                    visible: dialog.saveMode
                    text: qsTr("文件名：")
                    textFormat: Text.PlainText
                }
                TextField {
                    id: nameField
                    objectName: dialog.objectName + "Name"
                    visible: dialog.saveMode
                    Layout.fillWidth: true
                    Layout.columnSpan: 3
                    text: browser.fileName
                    selectByMouse: true
                    onTextEdited: browser.fileName = text
                    onAccepted: dialog.accept()
                }

                Label {
                    text: qsTr("类型：")
                    textFormat: Text.PlainText
                }
                ComboBox {
                    objectName: dialog.objectName + "Filter"
                    Layout.fillWidth: true
                    model: browser.filterLabels
                    currentIndex: browser.filterIndex
                    onActivated: function(index) { browser.filterIndex = index }
                }
                Button {
                    objectName: dialog.objectName + "Cancel"
                    Layout.alignment: Qt.AlignRight
                    Layout.leftMargin: 24
                    text: qsTr("取消")
                    onClicked: dialog.reject()
                }
                Button {
                    id: acceptButton
                    objectName: dialog.objectName + "Accept"
                    text: dialog.acceptText
                    enabled: browser.canAccept
                    onClicked: dialog.accept()
                    contentItem: Text {
                        text: acceptButton.text
                        font: acceptButton.font
                        color: "white"
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                    background: Rectangle {
                        implicitWidth: 100
                        implicitHeight: 40
                        radius: 8
                        color: AppTheme.accent
                        opacity: acceptButton.enabled ? (acceptButton.down ? 0.8 : 1) : 0.4
                    }
                }
            }
        }
    }
}
