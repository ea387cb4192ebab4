import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmere

// Sets, changes or removes the passcode. Opens itself once created; every failure stays here
// as the red line, with the typed values kept.
Item {
    id: root

    signal closed()

    // "enable", "change" or "disable"
    property string mode: "enable"
    property string errorMessage: ""
    readonly property string currentPassword: currentField.text
    readonly property string newPassword: newField.text
    readonly property string confirmPassword: confirmField.text
    readonly property bool asksCurrent: mode === "change" || mode === "disable"
    readonly property bool asksNew: mode === "enable" || mode === "change"
    readonly property bool canSubmit: AppLock.canSubmitPasscode(mode, currentPassword,
                                                                newPassword, confirmPassword)
    readonly property string title: ({
                                         "enable": qsTr("设置打开密码"),
                                         "change": qsTr("修改打开密码"),
                                         "disable": qsTr("关闭打开密码")
                                     })[mode] || ""
    readonly property string actionTitle: ({
                                               "enable": qsTr("保存"),
                                               "change": qsTr("修改"),
                                               "disable": qsTr("关闭")
                                           })[mode] || ""

    readonly property color secondaryColor: AppTheme.dark ? "#98989f" : "#6c6c70"
    readonly property color primaryColor: AppTheme.dark ? "#f2f2f2" : "#1c1c1e"

    function close() {
        sheet.close()
    }

    function submit() {
        if (!canSubmit)
            return
        errorMessage = ""
        const message = AppLock.submitPasscode(mode, currentPassword, newPassword, confirmPassword)
        if (message.length > 0)
            errorMessage = message
        else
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

    component SecureField: TextField {
        Layout.fillWidth: true
        echoMode: TextInput.Password
        inputMethodHints: Qt.ImhHiddenText | Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
            | Qt.ImhNoAutoUppercase
        color: AppTheme.dark ? "#f2f2f2" : "#1c1c1e"
        placeholderTextColor: AppTheme.dark ? "#98989f" : "#6c6c70"
        font.pixelSize: Style.subheadline
        background: Rectangle {
            implicitHeight: 36
            radius: 7
            color: "transparent"
            border.width: parent.activeFocus ? 2 : 1
            border.color: parent.activeFocus ? AppTheme.accent : Style.fieldBorder
        }
    }

    component SectionHeader: Label {
        Layout.leftMargin: 16
        color: AppTheme.dark ? "#98989f" : "#6c6c70"
        font.pixelSize: Style.footnote
    }

    component Card: Rectangle {
        default property alias rows: cardColumn.data

        Layout.fillWidth: true
        implicitHeight: cardColumn.implicitHeight + 20
        radius: 10
        color: AppTheme.card

        ColumnLayout {
            id: cardColumn
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: 10
            anchors.leftMargin: 14
            anchors.rightMargin: 14
            spacing: 8
        }
    }

    component BarButton: Button {
        id: barButton
        property bool emphasised: false

        flat: true
        font.pixelSize: Style.subheadline
        font.weight: emphasised ? Font.DemiBold : Font.Normal
        contentItem: Label {
            text: barButton.text
            font: barButton.font
            color: AppTheme.accent
            opacity: barButton.enabled ? 1 : 0.4
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
    }

    Popup {
        id: sheet
        objectName: "passcodeSheet"
        anchors.centerIn: Overlay.overlay
        width: Math.min(440, (Overlay.overlay ? Overlay.overlay.width : 440) - 48)
        height: Math.min(implicitHeight, (Overlay.overlay ? Overlay.overlay.height : 600) - 48)
        modal: true
        focus: true
        closePolicy: Popup.CloseOnEscape
        padding: 0
        font.family: "Noto Sans CJK SC"
        onOpened: (root.mode === "enable" ? newField : currentField).forceActiveFocus()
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

                BarButton {
                    objectName: "cancelButton"
                    anchors.left: parent.left
                    anchors.leftMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr("取消")
                    onClicked: sheet.close()
                }

                Label {
                    anchors.centerIn: parent
                    text: root.title
                    color: root.primaryColor
                    font.pixelSize: Style.body
                    font.weight: Font.DemiBold
                }

                BarButton {
                    objectName: "submitButton"
                    anchors.right: parent.right
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    emphasised: true
                    text: root.actionTitle
                    enabled: root.canSubmit
                    onClicked: root.submit()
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
                    spacing: 6

                    SectionHeader {
                        visible: root.asksCurrent
                        text: qsTr("当前密码")
                    }
                    Card {
                        visible: root.asksCurrent
                        Layout.bottomMargin: 16
                        SecureField {
                            id: currentField
                            objectName: "currentField"
                            placeholderText: qsTr("当前密码")
                        }
                    }

                    SectionHeader {
                        visible: root.asksNew
                        text: root.mode === "enable" ? qsTr("密码") : qsTr("新密码")
                    }
                    Card {
                        visible: root.asksNew
                        Layout.bottomMargin: 16
                        SecureField {
                            id: newField
                            objectName: "newField"
                            placeholderText: qsTr("新密码（至少 4 个字符）")
                        }
                        SecureField {
                            id: confirmField
                            objectName: "confirmField"
                            placeholderText: qsTr("再次输入新密码")
                        }
                    }

                    Card {
                        visible: root.mode === "disable"
                        Layout.bottomMargin: 16
                        Label {
                            Layout.fillWidth: true
                            text: qsTr("关闭后，打开 App 将不再需要密码。")
                            color: root.secondaryColor
                            font.pixelSize: Style.footnote
                            wrapMode: Text.Wrap
                        }
                    }

                    Label {
                        objectName: "errorLabel"
                        Layout.fillWidth: true
                        Layout.leftMargin: 16
                        Layout.rightMargin: 16
                        visible: root.errorMessage.length > 0
                        text: root.errorMessage
                        textFormat: Text.PlainText
                        color: AppTheme.dark ? "#ff453a" : "#ff3b30"
                        font.pixelSize: Style.footnote
                        wrapMode: Text.Wrap
                    }
                }
            }
        }
    }
}
