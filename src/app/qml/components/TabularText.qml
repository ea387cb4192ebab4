import QtQuick

// A short text whose digits each take the width of the widest one, so percentages and page
// numbers do not shift as they count (the CJK faces' figures are proportional).
Row {
    id: root
    property string text
    property font font
    property color color: "black"

    FontMetrics {
        id: metrics
        font: root.font
    }
    readonly property real digitWidth: {
        let widest = 0
        for (let d = 0; d <= 9; ++d)
            widest = Math.max(widest, metrics.advanceWidth(String(d)))
        return Math.ceil(widest)
    }

    Repeater {
        model: root.text.split("")
        Text {
            required property string modelData
            readonly property bool digit: modelData >= "0" && modelData <= "9"
            width: digit ? root.digitWidth : implicitWidth
            horizontalAlignment: Text.AlignHCenter
            text: modelData
            textFormat: Text.PlainText
            font: root.font
            color: root.color
        }
    }
}
