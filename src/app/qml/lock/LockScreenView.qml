import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmere

// Stands in for the whole window while the app is locked; built afresh at every lock.
Control {
    id: root

    // The window sets this true once nothing lies above the lock screen.
    property bool autoFocus: false
    property string errorMessage: ""
    readonly property string password: passwordField.text

    readonly property color secondaryColor: AppTheme.dark ? "#98989f" : "#6c6c70"
    readonly property color primaryColor: AppTheme.dark ? "#f2f2f2" : "#1c1c1e"
    readonly property color errorColor: AppTheme.dark ? "#ff453a" : "#ff3b30"

    padding: 0
    font.family: "Noto Sans CJK SC"

    function attemptUnlock() {
        // Unlocking makes the window drop this view while unlock() still runs, so hold on to
        // the objects rather than looking up ids afterwards.
        const view = root
        const field = passwordField
        const typed = field.text
        if (typed.length === 0)
            return
        if (AppLock.unlock(typed)) {
            view.errorMessage = ""
            field.text = ""
        } else {
            view.errorMessage = qsTr("密码不正确，请重试。")
        }
    }

    Component.onCompleted: {
        if (autoFocus)
            passwordField.forceActiveFocus()
    }
    onAutoFocusChanged: {
        if (autoFocus)
            passwordField.forceActiveFocus()
    }

    background: Rectangle {
        gradient: Gradient {
            GradientStop { position: 0; color: AppTheme.background }
            GradientStop { position: 1; color: AppTheme.card }
        }
    }

    contentItem: Item {
        ColumnLayout {
            id: column
            anchors.centerIn: parent
            width: Math.min(420, parent.width) - 56
            spacing: 18

            Rectangle {
                Layout.alignment: Qt.AlignHCenter
                implicitWidth: 60
                implicitHeight: 60
                radius: 30
                color: Style.tint(AppTheme.accent, Style.iconDiscAlpha)

                Image {
                    anchors.centerIn: parent
                    source: "qrc:/resources/lock-icons/lock.fill.svg"
                    sourceSize.width: 22
                    sourceSize.height: 28
                }
            }

            Label {
                Layout.alignment: Qt.AlignHCenter
                text: qsTr("墨舟")
                color: root.primaryColor
                font.family: "Noto Serif CJK SC"
                font.pixelSize: Style.largeTitle
                font.weight: Font.DemiBold
            }

            Label {
                Layout.alignment: Qt.AlignHCenter
                text: qsTr("输入打开密码")
                color: root.secondaryColor
                font.pixelSize: Style.subheadline
            }

            TextField {
                id: passwordField
                objectName: "passwordField"
                Layout.alignment: Qt.AlignHCenter
                Layout.fillWidth: true
                Layout.maximumWidth: 300
                echoMode: TextInput.Password
                placeholderText: qsTr("密码")
                inputMethodHints: Qt.ImhHiddenText | Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
                    | Qt.ImhNoAutoUppercase
                color: root.primaryColor
                placeholderTextColor: root.secondaryColor
                font.pixelSize: Style.subheadline
                Accessible.name: qsTr("打开密码")
                onAccepted: root.attemptUnlock()
                background: Rectangle {
                    implicitHeight: 36
                    radius: 7
                    color: AppTheme.card
                    border.width: passwordField.activeFocus ? 2 : 1
                    border.color: passwordField.activeFocus ? AppTheme.accent
                                                            : Style.lockFieldBorder
                }
            }

            Label {
                objectName: "errorLabel"
                Layout.fillWidth: true
                visible: root.errorMessage.length > 0
                text: root.errorMessage
                textFormat: Text.PlainText
                color: root.errorColor
                font.pixelSize: Style.footnote
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
            }

            Button {
                id: unlockButton
                objectName: "unlockButton"
                Layout.alignment: Qt.AlignHCenter
                text: qsTr("解锁")
                enabled: root.password.length > 0
                leftPadding: 22
                rightPadding: 22
                font.pixelSize: Style.subheadline
                font.weight: Font.Medium
                onClicked: root.attemptUnlock()
                contentItem: Label {
                    text: unlockButton.text
                    font: unlockButton.font
                    color: "white"
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                background: Rectangle {
                    implicitWidth: 96
                    implicitHeight: 36
                    radius: 8
                    color: unlockButton.down ? Qt.darker(AppTheme.accent, 1.2) : AppTheme.accent
                    opacity: unlockButton.enabled ? 1 : 0.4
                }
            }

            Label {
                Layout.fillWidth: true
                Layout.topMargin: 4
                text: qsTr("忘记密码需要清除 App 数据后重新导入书籍。")
                color: root.secondaryColor
                font.pixelSize: Style.caption2
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
            }
        }
    }

    // Return is the button's default action. The field reports its own Return through
    // accepted, so this one stands aside while the field has the focus: one key, one attempt.
    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: !passwordField.activeFocus
        onActivated: root.attemptUnlock()
    }
}
