import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmere

// The settings sheet: opens itself once created and reports closed() when it goes, however it
// was closed. Locking from here makes the window discard it together with the shelf.
Item {
    id: root

    signal closed()

    // The passcode sheet shown above this one: "enable", "change", "disable", or "" for none.
    property string sheetMode: ""
    readonly property string version: Qt.application.version.length > 0
                                      ? Qt.application.version : "1.0.0"

    function close() {
        sheet.close()
    }

    // A popup opens only inside a window, and a new item may get its window after completion.
    property bool presented: false
    function present() {
        if (presented || !Window.window)
            return
        presented = true
        // The popup learns of the window through this item, after this item does.
        Qt.callLater(function() { sheet.open() }) // qmllint disable type
    }
    Component.onCompleted: present()
    Window.onWindowChanged: present()

    component SecondaryText: Label {
        Layout.fillWidth: true
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: AppTheme.dark ? "#98989f" : "#6c6c70"
        font.pixelSize: Style.footnote
    }

    component Section: ColumnLayout {
        id: section
        property string header
        default property alias rows: rowsColumn.data

        Layout.fillWidth: true
        spacing: 6

        Label {
            Layout.leftMargin: 16
            text: section.header
            color: AppTheme.dark ? "#98989f" : "#6c6c70"
            font.pixelSize: Style.footnote
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: rowsColumn.implicitHeight + 16
            radius: 10
            color: AppTheme.card

            ColumnLayout {
                id: rowsColumn
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 8
                anchors.leftMargin: 16
                anchors.rightMargin: 16
                spacing: 6
            }
        }
    }

    component FormButton: AbstractButton {
        id: formButton
        property bool destructive: false

        Layout.fillWidth: true
        implicitHeight: 36
        font.pixelSize: Style.subheadline
        contentItem: Label {
            text: formButton.text
            font: formButton.font
            color: formButton.destructive ? (AppTheme.dark ? "#ff453a" : "#ff3b30")
                                          : AppTheme.accent
            verticalAlignment: Text.AlignVCenter
        }
        background: Rectangle {
            radius: 6
            color: formButton.down ? Style.neutralPressedWash : "transparent"
        }
    }

    Popup {
        id: sheet
        objectName: "appSettingsSheet"
        anchors.centerIn: Overlay.overlay
        width: Math.min(520, (Overlay.overlay ? Overlay.overlay.width : 520) - 48)
        height: Math.min(implicitHeight, (Overlay.overlay ? Overlay.overlay.height : 600) - 48)
        modal: true
        focus: true
        closePolicy: Popup.CloseOnEscape
        padding: 0
        font.family: "Noto Sans CJK SC"
        onClosed: root.closed()

        background: Rectangle {
            radius: 14
            color: AppTheme.background
            // Keeps the card's edge visible over the dimmed window in the dark appearance.
            border.width: AppTheme.dark ? 1 : 0
            border.color: Style.darkCardEdge
        }

        contentItem: ColumnLayout {
            spacing: 0

            Item {
                Layout.fillWidth: true
                implicitHeight: 52

                Label {
                    anchors.centerIn: parent
                    text: qsTr("设置与安全")
                    color: AppTheme.dark ? "#f2f2f2" : "#1c1c1e"
                    font.pixelSize: Style.body
                    font.weight: Font.DemiBold
                }

                Button {
                    id: doneButton
                    objectName: "doneButton"
                    anchors.right: parent.right
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr("完成")
                    flat: true
                    font.pixelSize: Style.subheadline
                    font.weight: Font.DemiBold
                    onClicked: sheet.close()
                    contentItem: Label {
                        text: doneButton.text
                        font: doneButton.font
                        color: AppTheme.accent
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                }
            }

            Rectangle {
                Layout.fillWidth: true
                implicitHeight: 1
                color: Style.cardSeparator
            }

            ScrollView {
                id: scroller
                Layout.fillWidth: true
                Layout.fillHeight: true
                implicitHeight: form.implicitHeight + 40
                contentWidth: availableWidth
                clip: true
                // In a short window, show that more lies below.
                ScrollBar.vertical.policy: contentHeight > availableHeight ? ScrollBar.AlwaysOn
                                                                            : ScrollBar.AsNeeded

                ColumnLayout {
                    id: form
                    x: 20
                    y: 20
                    width: scroller.availableWidth - 40
                    spacing: 22

                    Section {
                        header: qsTr("打开密码")

                        RowLayout {
                            visible: AppLock.isEnabled
                            Layout.topMargin: 4
                            spacing: 8
                            Image {
                                source: "qrc:/resources/lock-icons/lock.fill.svg"
                                sourceSize.width: 13
                                sourceSize.height: 17
                            }
                            Label {
                                text: qsTr("打开密码已启用")
                                color: AppTheme.accent
                                font.pixelSize: Style.subheadline
                            }
                        }
                        SecondaryText {
                            visible: AppLock.isEnabled
                            text: qsTr("打开 App 或从后台返回时，需要先输入密码才能查看书架。")
                        }
                        FormButton {
                            objectName: "lockNowButton"
                            visible: AppLock.isEnabled
                            text: qsTr("立即锁定")
                            onClicked: {
                                if (AppLock.isEnabled)
                                    AppLock.isLocked = true
                            }
                        }
                        FormButton {
                            objectName: "changePasscodeButton"
                            visible: AppLock.isEnabled
                            text: qsTr("修改密码")
                            onClicked: root.sheetMode = "change"
                        }
                        FormButton {
                            objectName: "disablePasscodeButton"
                            visible: AppLock.isEnabled
                            destructive: true
                            text: qsTr("关闭密码")
                            onClicked: root.sheetMode = "disable"
                        }

                        RowLayout {
                            visible: !AppLock.isEnabled
                            Layout.topMargin: 4
                            spacing: 8
                            Image {
                                source: "qrc:/resources/lock-icons/lock.open.svg"
                                sourceSize.width: 13
                                sourceSize.height: 17
                            }
                            Label {
                                text: qsTr("未设置打开密码")
                                color: AppTheme.dark ? "#98989f" : "#6c6c70"
                                font.pixelSize: Style.subheadline
                            }
                        }
                        SecondaryText {
                            visible: !AppLock.isEnabled
                            text: qsTr("设置后，打开 App 或切到后台再返回时，需要输入密码才能进入书架，防止被他人直接看到。")
                        }
                        FormButton {
                            objectName: "enablePasscodeButton"
                            visible: !AppLock.isEnabled
                            text: qsTr("设置打开密码")
                            onClicked: root.sheetMode = "enable"
                        }
                    }

                    Section {
                        header: qsTr("说明")

                        SecondaryText {
                            Layout.topMargin: 4
                            Layout.bottomMargin: 4
                            text: qsTr("密码只以加盐哈希形式保存在本机钥匙串中，不会上传。应用锁保护的是 App 界面，书架里的书籍文件本身不会被加密；忘记密码只能清除 App 数据后重新导入书籍。")
                        }
                    }

                    Section {
                        header: qsTr("关于")

                        RowLayout {
                            Layout.fillWidth: true
                            implicitHeight: 36
                            Label {
                                text: qsTr("墨舟")
                                color: AppTheme.dark ? "#f2f2f2" : "#1c1c1e"
                                font.pixelSize: Style.subheadline
                            }
                            Item {
                                Layout.fillWidth: true
                            }
                            Label {
                                objectName: "versionLabel"
                                text: qsTr("版本 %1").arg(root.version)
                                textFormat: Text.PlainText
                                color: AppTheme.dark ? "#98989f" : "#6c6c70"
                                // The monospaced family keeps every digit the same width.
                                font.family: "Noto Sans Mono CJK SC"
                                font.pixelSize: Style.subheadline
                            }
                        }
                    }
                }
            }
        }
    }

    // A fresh passcode sheet for every presentation, so its fields start empty.
    Loader {
        id: passcodeLoader
        active: root.sheetMode.length > 0
        sourceComponent: PasscodeSheet {
            mode: root.sheetMode
            onClosed: root.sheetMode = ""
        }
    }
}
